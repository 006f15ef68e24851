// One node of a parsed request, with the lookup rules every remote command
// relies on: keys match without regard to case, the first member with a
// matching key decides, and a typed getter succeeds only when that member
// has the asked type.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct cJSON;

class CJson : public std::enable_shared_from_this<CJson> {
public:
    // A root owning the parsed tree; its node is null when text is not JSON.
    static std::shared_ptr<CJson> Parse(const char* text);
    // A root for text that is exactly one JSON value (blanks around it
    // allowed): trailing bytes, a NUL byte or a \u0000 escape (which would
    // cut a string short) leave the node null.
    static std::shared_ptr<CJson> ParseObject(const char* text, size_t nLen);

    ~CJson();
    CJson(const CJson&) = delete;
    CJson& operator=(const CJson&) = delete;

    // Child wrappers borrow their node and answer nothing once any wrapper
    // they were taken from, up to the root, is gone.
    std::shared_ptr<CJson> GetChild(const char* key);
    std::shared_ptr<CJson> GetChildAt(int index);  // below 0: the first element
    // Every element of an array (member of an object) in one walk; indexing
    // them one by one walks the list again for each.
    std::vector<std::shared_ptr<CJson>> GetChildren();
    bool GetString(const char* key, const char*& value);  // points into the tree
    bool GetInt(const char* key, int& value);             // cut toward zero, saturated
    bool GetDouble(const char* key, double& value);

    cJSON* GetNode() const;  // the wrapped node while the tree lives, else null

private:
    struct PrivateTag {};

public:
    CJson(PrivateTag, cJSON* node, std::weak_ptr<CJson> parent, bool isChild);

private:
    // The node when this wrapper and every wrapper above it still live.
    cJSON* LiveNode() const;
    cJSON* FindMember(const char* key) const;
    std::shared_ptr<CJson> MakeChild(cJSON* node);

    cJSON* m_pNode = nullptr;
    std::weak_ptr<CJson> m_pParent;
    bool m_bIsChild = false;
};
