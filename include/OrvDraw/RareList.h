// CRareList: a list that nearly every owner leaves empty, as shapes do
// their linked shapes and the node-edit tool's places and nodes. Shapes
// come by the hundred thousand: an empty list is a null pointer, not a
// vector's three words. It reads as the vector it holds.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

template <class T>
class CRareList {
public:
    CRareList() = default;
    CRareList(const CRareList& o) { *this = o.Items(); }
    CRareList(CRareList&&) noexcept = default;
    CRareList& operator=(const CRareList& o)
    {
        if (this != &o)
            *this = o.Items();
        return *this;
    }
    CRareList& operator=(CRareList&&) noexcept = default;
    CRareList& operator=(const std::vector<T>& v)
    {
        if (v.empty())
            m_p.reset();
        else if (m_p)
            *m_p = v;
        else
            m_p = std::make_unique<std::vector<T>>(v);
        return *this;
    }
    CRareList& operator=(std::initializer_list<T> v) { return *this = std::vector<T>(v); }

    // The items; an empty list's is one shared empty vector.
    const std::vector<T>& Items() const
    {
        static const std::vector<T> none;
        return m_p ? *m_p : none;
    }
    operator const std::vector<T>&() const { return Items(); }
    // The vector itself, to change (made when there is none).
    std::vector<T>& Get()
    {
        if (!m_p)
            m_p = std::make_unique<std::vector<T>>();
        return *m_p;
    }

    bool empty() const { return !m_p || m_p->empty(); }
    size_t size() const { return m_p ? m_p->size() : 0; }
    void clear() { m_p.reset(); }
    void push_back(const T& v) { Get().push_back(v); }
    void resize(size_t n) { n ? Get().resize(n) : clear(); }
    T* data() { return m_p ? m_p->data() : nullptr; }
    const T* data() const { return m_p ? m_p->data() : nullptr; }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T& operator[](size_t i) { return (*m_p)[i]; }
    const T& operator[](size_t i) const { return (*m_p)[i]; }
    T& front() { return m_p->front(); }
    const T& front() const { return m_p->front(); }
    T& back() { return m_p->back(); }
    const T& back() const { return m_p->back(); }
    friend bool operator==(const CRareList& a, const std::vector<T>& b) { return a.Items() == b; }
    friend bool operator==(const CRareList& a, const CRareList& b) { return a.Items() == b.Items(); }

private:
    std::unique_ptr<std::vector<T>> m_p;
};
