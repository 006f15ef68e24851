/*
 * Parses JSON text with cJSON and hands out shared wrappers around nodes of the resulting tree. A
 * root wrapper owns the tree; a child wrapper borrows a node and holds a weak link to the wrapper
 * it came from. Lookups go through LiveNode, which follows those links before giving the node, so
 * a child must be used while its ancestors are still held. A failed parse still yields a root,
 * with a null node, so the failure shows in its lookups.
 */
#include "Json.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <string>

std::shared_ptr<CJson> CJson::Parse(const char* text)
{
    cJSON* node = text ? cJSON_Parse(text) : nullptr;
    return std::make_shared<CJson>(PrivateTag{}, node, std::weak_ptr<CJson>(), false);
}

namespace {

// True when a string of the text holds the escape \u0000.
bool HasNulEscape(const char* text, size_t nLen)
{
    bool bInString = false;
    for (size_t i = 0; i < nLen; ++i) {
        const char c = text[i];
        if (!bInString) {
            bInString = c == '"';
        } else if (c == '"') {
            bInString = false;
        } else if (c == '\\' && i + 1 < nLen) {
            if (text[i + 1] == 'u' && i + 5 < nLen && text[i + 2] == '0' && text[i + 3] == '0' && text[i + 4] == '0' &&
                text[i + 5] == '0')
                return true;
            ++i;  // the escaped character, '"' and '\\' included
        }
    }
    return false;
}

}  // namespace

std::shared_ptr<CJson> CJson::ParseObject(const char* text, size_t nLen)
{
    cJSON* node = nullptr;
    // cJSON would stop at a NUL byte and take the text before it for the whole value.
    if (text && std::memchr(text, '\0', nLen) == nullptr && !HasNulEscape(text, nLen)) {
        // The text is not zero-terminated at nLen: a copy is.
        const std::string copy(text, nLen);
        node = cJSON_ParseWithOpts(copy.c_str(), nullptr, 1);
    }
    return std::make_shared<CJson>(PrivateTag{}, node, std::weak_ptr<CJson>(), false);
}

CJson::CJson(PrivateTag, cJSON* node, std::weak_ptr<CJson> parent, bool isChild)
    : m_pNode(node), m_pParent(std::move(parent)), m_bIsChild(isChild)
{
}

CJson::~CJson()
{
    // A child's node is part of the root's tree; deleting it here too would free it twice.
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
        // In root->GetChild("a")->GetChild("b") the wrapper of a dies with the statement, so a
        // stored b ends here although the root still lives.
        if (!up)
            return nullptr;
    }
    return m_pNode;
}

cJSON* CJson::GetNode() const
{
    return LiveNode();
}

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

std::shared_ptr<CJson> CJson::GetChild(const char* key)
{
    return MakeChild(FindMember(key));
}

std::shared_ptr<CJson> CJson::GetChildAt(int index)
{
    cJSON* node = LiveNode();
    if (!node)
        return nullptr;
    // Past the last element cJSON gives null, and MakeChild passes that on.
    return MakeChild(cJSON_GetArrayItem(node, index < 0 ? 0 : index));
}

std::vector<std::shared_ptr<CJson>> CJson::GetChildren()
{
    std::vector<std::shared_ptr<CJson>> children;
    cJSON* node = LiveNode();
    if (node && (cJSON_IsArray(node) || cJSON_IsObject(node)))
        for (cJSON* child = node->child; child; child = child->next)
            children.push_back(MakeChild(child));
    return children;
}

bool CJson::GetString(const char* key, const char*& value)
{
    cJSON* item = FindMember(key);
    // A missing key gives a null item, which fails this test as a wrong type does; value then
    // stays as it was.
    if (!cJSON_IsString(item) || !item->valuestring)
        return false;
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
