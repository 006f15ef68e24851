/*
 * Turns the device tree's raw properties into display rows for the card's nodes and one verdict
 * for the whole scan. ScanCardNodes filters the nodes by hardware id, gets the state and
 * configuration texts from the two text functions, and picks a colour for each row. While it walks
 * the list it carries two flags, whether every node so far is gone and whether the card is usable,
 * and the verdict comes from these after the last node. Properties that cannot be read become
 * error codes in the text instead of stopping the scan.
 */
#include "CardScan.h"
#include "UiTextSource.h"

namespace {
CString ErrorCodeText(DWORD err)
{
    CString s;
    s.Format(L"%08X", err);
    return s;
}

// Shows the whole value, although the callers choose by its low 16 bits: 0x10004 reads
// "state:10004" with the built-in format.
CString OtherStateText(DWORD value)
{
    CString s;
    s.Format(kvt::UiFormat(L"IDS_PELLWICK_OTHER_STATE", L"state:%x"), value);
    return s;
}
}  // namespace

// bNotPlugged is written on every path, so the caller need not set it first.
CString InstallStateText(const tagDevProperty& state, bool& bNotPlugged)
{
    bNotPlugged = false;
    if (!state.IsData()) {
        // Only a node that is gone counts as not plugged in; any other
        // failure (invalid data included) shows its code.
        if (state.dwError == ERROR_NO_SUCH_DEVINST) {
            bNotPlugged = true;
            return kvt::UiText(L"IDS_PELLWICK_NOT_PLUGGED", L"未插入");
        }
        return ErrorCodeText(state.dwError);
    }
    switch (state.dwValue & 0xFFFF) {
        case INSTALLSTATE_INSTALLED:
            return kvt::UiText(L"IDS_PELLWICK_INSTALLED", L"已安装");
        case INSTALLSTATE_NEEDS_REINSTALL:
            return kvt::UiText(L"IDS_PELLWICK_NEEDS_REINSTALL", L"需要重新安装");
        case INSTALLSTATE_FAILED_INSTALL:
            return kvt::UiText(L"IDS_PELLWICK_FAILED_INSTALL", L"安装失败");
        case INSTALLSTATE_FINISH_INSTALL:
            return kvt::UiText(L"IDS_PELLWICK_FINISH_INSTALL", L"安装未完成");
        default:
            return OtherStateText(state.dwValue);
    }
}

// The flags are compared as a whole, not bit by bit, so a combination without a case of its own
// falls to the default: disabled plus reinstall (0x1 | 0x20) reads "state:21".
CString ConfigFlagsText(const tagDevProperty& config)
{
    if (!config.IsData())
        return ErrorCodeText(config.dwError);
    switch (config.dwValue & 0xFFFF) {
        case 0:
            return kvt::UiText(L"IDS_PELLWICK_ENABLED", L"已启用");
        case CONFIGFLAG_DISABLED:
            return kvt::UiText(L"IDS_PELLWICK_DISABLED", L"已禁用");
        case CONFIGFLAG_REINSTALL:
            return kvt::UiText(L"IDS_PELLWICK_TO_PLUG", L"待插入");
        case CONFIGFLAG_FAILEDINSTALL:
            return kvt::UiText(L"IDS_PELLWICK_FAILED_INSTALL", L"安装失败");
        case CONFIGFLAG_REINSTALL | CONFIGFLAG_FAILEDINSTALL:
            return kvt::UiText(L"IDS_PELLWICK_TO_INSTALL", L"待安装");
        default:
            return OtherStateText(config.dwValue);
    }
}

int ScanCardNodes(const CUsbDeviceTree& tree, std::vector<tagCardRow>& rows)
{
    rows.clear();
    std::vector<std::wstring> nodes;
    if (!tree.GetDeviceList(nodes))
        return CARDSCAN_NO_LIST;
    // bAllNotPlugged starts true and one node that is still there clears it for good; bUsable can
    // change back and forth with each node.
    bool bAllNotPlugged = true, bUsable = false;
    for (const std::wstring& node : nodes) {
        const tagDevProperty id = tree.GetProperty(node, SPDRP_HARDWAREID);
        if (!id.IsData() || id.strText.CompareNoCase(CARD_HARDWARE_ID) != 0)
            continue;
        CString strProblem;
        bool bProblem = false;
        DWORD dwStatus = 0, dwProblem = 0;
        // When the status cannot be read, the node counts as having no problem and the problem
        // text stays empty.
        if (tree.GetNodeStatus(node, dwStatus, dwProblem) && (dwStatus & DN_HAS_PROBLEM)) {
            strProblem.Format(kvt::UiFormat(L"IDS_PELLWICK_PROBLEM", L"代码:%d"), (int)dwProblem);
            bProblem = true;
        }
        const tagDevProperty desc = tree.GetProperty(node, SPDRP_DEVICEDESC);
        const tagDevProperty driver = tree.GetProperty(node, SPDRP_DRIVER);
        // A node without a driver property asks with an empty key and still gets its row.
        const tagDriverInfo info = tree.GetDriverInfo(driver.IsData() ? driver.strText : CString());
        tagCardRow row;
        row.strInfName = info.strInfPath;
        row.devInst = node;

        const tagDevProperty state = tree.GetProperty(node, SPDRP_INSTALL_STATE);
        bool bNotPlugged = false;
        const CString strState = InstallStateText(state, bNotPlugged);
        if (!bNotPlugged)
            bAllNotPlugged = false;
        const bool bInstalled = state.IsData() && (state.dwValue & 0xFFFF) == INSTALLSTATE_INSTALLED;
        row.clrText = bInstalled ? CARD_ROW_BLUE : CARD_ROW_BLACK;

        const tagDevProperty config = tree.GetProperty(node, SPDRP_CONFIGFLAGS);
        const CString strConfig = ConfigFlagsText(config);
        if (config.IsData()) {
            const DWORD flags = config.dwValue & 0xFFFF;
            if (flags == 0 && bInstalled)
                bUsable = true;
            // Red replaces the blue or black set from the install state. The reinstall flag alone
            // does not turn the row red.
            if (flags == CONFIGFLAG_DISABLED || flags == CONFIGFLAG_FAILEDINSTALL ||
                flags == (CONFIGFLAG_REINSTALL | CONFIGFLAG_FAILEDINSTALL))
                row.clrText = CARD_ROW_RED;
        }
        // Per node in list order: a later healthy node makes it usable again.
        if (bProblem) {
            bUsable = false;
            row.clrText = CARD_ROW_RED;
        }
        row.strDesc = desc.IsData() ? desc.strText : CString();
        row.strProblem = strProblem;
        row.strState = strState;
        row.strConfig = strConfig;
        // The arguments follow the order of the built-in format: description, version, date,
        // state, configuration, problem.
        row.strText.Format(kvt::UiFormat(L"IDS_PELLWICK_ROW", L"%s 版本:%s 日期:%s 状态:%s 配置:%s %s"),
                           desc.IsData() ? desc.strText.GetString() : L"", info.strVersion.GetString(),
                           info.strDate.GetString(), strState.GetString(), strConfig.GetString(),
                           strProblem.GetString());
        rows.push_back(std::move(row));
    }
    // The rows stay filled when all nodes are gone, so the caller can still show them beside the
    // "no card" verdict.
    if (rows.empty() || bAllNotPlugged)
        return CARDSCAN_NO_CARD;
    return bUsable ? CARDSCAN_USABLE : CARDSCAN_ABNORMAL;
}
