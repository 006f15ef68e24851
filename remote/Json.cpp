/*
 * Wraps a cJSON tree in shared objects so that callers can read it by key or index without freeing
 * nodes. The wrapper made by Parse owns the tree; children only point into it and hold a weak link
 * to the wrapper they came from. Lookups go through LiveNode, which gives null once that chain of
 * wrappers is broken, so a stale child reads like a missing member.
 */
#include "Json.h"

#include <cjson/cJSON.h>

std::shared_ptr<CJson> CJson::Parse(const char* text)
{
    // Null text or a parse error still yields a wrapper; its node is null, so lookups on it fail.
    cJSON* node = text ? cJSON_Parse(text) : nullptr;
    return std::make_shared<CJson>(PrivateTag{}, node, std::weak_ptr<CJson>(), false);
}

CJson::CJson(PrivateTag, cJSON* node, std::weak_ptr<CJson> parent, bool isChild)
    : m_pNode(node), m_pParent(std::move(parent)), m_bIsChild(isChild)
{
}

CJson::~CJson()
{
    if (!m_bIsChild && m_pNode)
        cJSON_Delete(m_pNode);
}

cJSON* CJson::LiveNode() const
{
    if (m_bIsChild) {
        // Each wrapper keeps only a weak reference upward: walk to the root.
        std::shared_ptr<CJson> up = m_pParent.lock();
        while (up) {
            if (!up->m_bIsChild)
                break;
            up = up->m_pParent.lock();
        }
        // Any gap counts: with root, A and B nested, B reads as null once A is released, even if
        // root lives.
        if (!up)
            return nullptr;
    }
    return m_pNode;
}

cJSON* CJson::GetNode() const { return LiveNode(); }

cJSON* CJson::FindMember(const char* key) const
{
    cJSON* node = LiveNode();
    if (!node || !key)
        return nullptr;
    // cJSON's own lookup: case-insensitive, first match wins.
    return cJSON_GetObjectItem(node, key);
}

std::shared_ptr<CJson> CJson::MakeChild(cJSON* node)
{
    if (!node)
        return nullptr;
    return std::make_shared<CJson>(PrivateTag{}, node, weak_from_this(), true);
}

std::shared_ptr<CJson> CJson::GetChild(const char* key) { return MakeChild(FindMember(key)); }

std::shared_ptr<CJson> CJson::GetChildAt(int index)
{
    cJSON* node = LiveNode();
    if (!node)
        return nullptr;
    return MakeChild(cJSON_GetArrayItem(node, index < 0 ? 0 : index));
}

bool CJson::GetString(const char* key, const char*& value)
{
    cJSON* item = FindMember(key);
    if (!cJSON_IsString(item) || !item->valuestring)
        return false;
    // Borrowed from the tree: the pointer is good only while the root wrapper lives.
    value = item->valuestring;
    return true;
}

bool CJson::GetInt(const char* key, int& value)
{
    cJSON* item = FindMember(key);
    if (!cJSON_IsNumber(item))
        return false;
    value = item->valueint;  // cJSON saturates out-of-range values
    return true;
}

bool CJson::GetDouble(const char* key, double& value)
{
    cJSON* item = FindMember(key);
    if (!cJSON_IsNumber(item))
        return false;
    value = item->valuedouble;
    return true;
}
