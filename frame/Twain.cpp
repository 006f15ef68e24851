/*
 * Scans pictures through the SANE library, loaded at run time, and passes each one as a QImage to
 * DeliverImage. InitTwain must load the library first; after that OpenDataSource opens the manager
 * and picks a source on demand. EnableDataSource runs a whole scan in one blocking call: it reads
 * the device's settings, offers them to AskScanSettings, writes them back and repeats ScanOne.
 * Closing runs the other way, cancel, source, manager, library, and the state flags make repeated
 * calls harmless. ScanOne leaves the reason for a failure in m_strError.
 */
#include "Twain.h"

#include <dlfcn.h>
#include <sane/saneopts.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <type_traits>

#include "CodePage.h"
#include "Messages.h"
#include "UiTextSource.h"

namespace {
std::string& LibraryName()
{
    static std::string s_name = "libsane.so.1";
    return s_name;
}

void* OpenLibrary(const std::string& name)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of during a scan; RTLD_LOCAL keeps the
    // library's names out of later symbol lookups.
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The manager's library loaded ahead on a worker, until InitTwain takes it.
struct tagPreloaded {
    std::mutex lock;
    // The name the load was started with, kept to notice a change of LibraryName() before the
    // handle is taken.
    std::string name;
    std::future<void*> handle;
};

tagPreloaded& Preloaded()
{
    static tagPreloaded s;
    return s;
}

// The library named now, loaded ahead when it was that one.
void* OpenManagerLibrary()
{
    tagPreloaded& pre = Preloaded();
    std::unique_lock<std::mutex> hold(pre.lock);
    if (!pre.handle.valid())
        return OpenLibrary(LibraryName());
    // Waits for the worker if it is still loading. get() also leaves the future invalid, so a
    // preloaded handle is handed out once and PreloadTwain can start another.
    void* h = pre.handle.get();
    if (pre.name == LibraryName())
        return h;
    // The name changed after the preload, so this handle belongs to the wrong library and its
    // reference is given back.
    if (h)
        dlclose(h);
    return OpenLibrary(LibraryName());
}

// Limit for a feeder when the requested count is negative.
constexpr int kMaxFeederImages = 500;
constexpr size_t kMaxImageBytes = size_t(1) << 30;  // what one scan may hold

// Reads the text as UTF-8; null gives an empty text.
CString SaneText(const char* s)
{
    return CString(kvt::Utf8ToWideStr(s ? s : "").c_str());
}
}  // namespace

// The manager's functions, taken from the library when it is opened.
struct CTwain::SaneApi {
    // The types come from the SANE header, so calls are checked by the compiler although the
    // functions are only found through dlsym. sane_init is kept apart, in m_pDSMProc.
    decltype(&sane_exit) exit = nullptr;
    decltype(&sane_get_devices) getDevices = nullptr;
    decltype(&sane_open) open = nullptr;
    decltype(&sane_close) close = nullptr;
    decltype(&sane_get_option_descriptor) getOption = nullptr;
    decltype(&sane_control_option) control = nullptr;
    decltype(&sane_start) start = nullptr;
    decltype(&sane_get_parameters) getParameters = nullptr;
    decltype(&sane_read) read = nullptr;
    decltype(&sane_cancel) cancel = nullptr;
    decltype(&sane_strstatus) strStatus = nullptr;

    bool Load(void* lib)
    {
        auto take = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        // Stops at the first name not found; InitTwain then closes the library again.
        return take(exit, "sane_exit") && take(getDevices, "sane_get_devices") && take(open, "sane_open") &&
               take(close, "sane_close") && take(getOption, "sane_get_option_descriptor") &&
               take(control, "sane_control_option") && take(start, "sane_start") &&
               take(getParameters, "sane_get_parameters") && take(read, "sane_read") && take(cancel, "sane_cancel") &&
               take(strStatus, "sane_strstatus");
    }
    CString Status(SANE_Status st) const { return SaneText(strStatus ? strStatus(st) : "error"); }
};

CTwain::CTwain() : m_api(std::make_unique<SaneApi>()) {}

CTwain::~CTwain()
{
    UnloadTwain();
}

void CTwain::PreloadTwain()
{
    // Does nothing while an earlier result waits to be taken, even if the name has changed since;
    // OpenManagerLibrary sorts that out.
    tagPreloaded& pre = Preloaded();
    std::lock_guard<std::mutex> hold(pre.lock);
    if (pre.handle.valid())
        return;
    pre.name = LibraryName();
    // The worker gets its own copy of the name and so needs no lock.
    pre.handle = std::async(std::launch::async, [name = pre.name] { return OpenLibrary(name); });
}

void CTwain::SetTwainLibraryName(const char* pszName)
{
    // Counts from the next load on; a library already open stays in use.
    LibraryName() = pszName ? pszName : "";
}

int CTwain::InitTwain(HWND hWnd)
{
    // Already loaded: the flags and any open source stay as they are.
    if (m_hTwainDLL && m_pDSMProc)
        return 1;
    m_bSourceSelected = m_bDSMOpen = m_bSourceOpen = m_bSourceEnabled = m_bModalUI = 0;
    m_nImageCount = 0;
    if (!hWnd || !IsWindow(hWnd))
        return 0;
    m_hMessageWnd = hWnd;
    // Loading runs no backend: the manager is opened only when a scan asks.
    m_hTwainDLL = OpenManagerLibrary();
    if (m_hTwainDLL) {
        m_pDSMProc = reinterpret_cast<DSMEntryProc>(dlsym(m_hTwainDLL, "sane_init"));
        if (!m_pDSMProc || !m_api->Load(m_hTwainDLL)) {
            dlclose(m_hTwainDLL);
            m_hTwainDLL = nullptr;
            m_pDSMProc = nullptr;
        }
    }
    return (m_hTwainDLL && m_pDSMProc) ? 1 : 0;
}

void CTwain::ReleaseTwain()
{
    CloseSourceManager();
}

void CTwain::UnloadTwain()
{
    if (!m_hTwainDLL)
        return;
    // The manager must be closed while the library is still mapped, because sane_exit lives in it.
    // The pointers are cleared afterwards since they would lead into unmapped code.
    ReleaseTwain();
    dlclose(m_hTwainDLL);
    m_hTwainDLL = nullptr;
    m_pDSMProc = nullptr;
    *m_api = SaneApi();
}

bool CTwain::OpenSourceManager()
{
    if (m_bDSMOpen)
        return true;
    if (!m_hTwainDLL || !m_pDSMProc)
        return false;
    SANE_Int version = 0;
    // No authorization callback is given, so a device that asks for a password cannot get one.
    const SANE_Status st = m_pDSMProc(&version, nullptr);
    if (st != SANE_STATUS_GOOD) {
        m_strError = m_api->Status(st);
        return false;
    }
    m_bDSMOpen = 1;
    return true;
}

std::vector<tagScanSource> CTwain::ListSources()
{
    // An empty result can mean no devices or a failure to open or query the manager.
    std::vector<tagScanSource> out;
    if (!OpenSourceManager())
        return out;
    const SANE_Device** list = nullptr;
    // SANE_TRUE asks for local devices only. The list ends with null and belongs to SANE, which
    // may replace it on the next query, so the texts are converted into our own strings.
    if (m_api->getDevices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list)
        return out;
    for (int i = 0; list[i]; ++i) {
        const SANE_Device* d = list[i];
        CString label = SaneText(d->vendor) + L" " + SaneText(d->model);
        // Vendor "V", model "M10" and name "test:0" give "V M10 (test:0)"; Trim drops the blank
        // left when vendor or model is empty.
        out.push_back({SaneText(d->name), label.Trim() + L" (" + SaneText(d->name) + L")"});
    }
    return out;
}

int CTwain::ChooseDataSource()
{
    const std::vector<tagScanSource> sources = ListSources();
    const bool known = std::any_of(sources.begin(), sources.end(),
                                   [this](const tagScanSource& s) { return s.strName == m_strSource; });
    // A source still in the list is kept; otherwise the first one listed is taken, or none when
    // the list is empty.
    if (!known) {
        m_strSource = sources.empty() ? CString() : sources.front().strName;
        m_bSourceSelected = sources.empty() ? 0 : 1;
    }
    return m_bSourceSelected;
}

bool CTwain::OpenDataSource(const CString* pName)
{
    // Another name closes the open source first; null or the same name keeps it.
    if (pName && *pName != m_strSource) {
        CloseDataSource();
        m_strSource = *pName;
        m_bSourceSelected = m_strSource.IsEmpty() ? 0 : 1;
    }
    if (m_bSourceOpen)
        return true;
    if (!OpenSourceManager() || (!m_bSourceSelected && !ChooseDataSource()))
        return false;
    const SANE_Status st = m_api->open(kvt::WideToUtf8Str(m_strSource.str()).c_str(), &m_hSource);
    if (st != SANE_STATUS_GOOD) {
        m_hSource = nullptr;
        m_strError = m_api->Status(st);
        return false;
    }
    m_bSourceOpen = 1;
    return true;
}

void CTwain::CloseDataSource()
{
    if (!m_bSourceOpen)
        return;
    // A running scan is cancelled before its handle is closed.
    DisableDataSource();
    m_api->close(m_hSource);
    m_hSource = nullptr;
    m_bSourceOpen = 0;
}

void CTwain::CloseSourceManager()
{
    if (!m_bDSMOpen)
        return;
    CloseDataSource();
    m_api->exit();
    m_bDSMOpen = 0;
}

bool CTwain::RequestImageCount(short nCount)
{
    // A negative count means as many as the source gives, a positive one is an upper limit, and
    // zero is refused.
    if (!m_bSourceOpen || nCount == 0)
        return false;
    m_nImageCount = nCount;
    return true;
}

bool CTwain::AskScanSettings(const std::vector<tagScanSource>&, tagScanSettings&)
{
    // Leaves the settings as read from the device; a false result would end EnableDataSource
    // before anything is scanned.
    return true;
}

namespace {

int FindSaneOption(decltype(&sane_get_option_descriptor) getOption, SANE_Handle h, const char* name,
                   const SANE_Option_Descriptor** pDesc)
{
    // Option 0 holds the number of options, so the search starts at 1 and ends at the first null
    // descriptor. When the result is -1, *pDesc is not set; callers test the index before they use
    // it.
    for (int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = getOption(h, i);
        if (!d)
            return -1;
        if (d->name && std::strcmp(d->name, name) == 0) {
            *pDesc = d;
            return i;
        }
    }
}

}  // namespace

void CTwain::ReadSettings(tagScanSettings& s)
{
    // Needs an open source. Fields for which the device has no usable option keep the values the
    // caller put in, except the mode list, which is always cleared.
    const SANE_Option_Descriptor* d = nullptr;
    int i = FindSaneOption(m_api->getOption, m_hSource, SANE_NAME_SCAN_MODE, &d);
    s.vecModes.clear();
    if (i > 0 && d->type == SANE_TYPE_STRING) {
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* m = d->constraint.string_list; *m; ++m)
                s.vecModes.push_back(SaneText(*m));
        // For a string option, size is the buffer length in bytes with the closing zero included.
        std::string value(size_t(std::max(d->size, 1)), '\0');
        if (m_api->control(m_hSource, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) == SANE_STATUS_GOOD)
            s.strMode = SaneText(value.c_str());
    }
    i = FindSaneOption(m_api->getOption, m_hSource, SANE_NAME_SCAN_RESOLUTION, &d);
    if (i > 0 && (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED)) {
        // SANE_TYPE_FIXED is a 16.16 number: 19660800 is 300.0, and 299.7 rounds to 300.
        auto toDpi = [d](SANE_Word w) { return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(w) + 0.5) : int(w); };
        SANE_Word w = 0;
        if (m_api->control(m_hSource, i, SANE_ACTION_GET_VALUE, &w, nullptr) == SANE_STATUS_GOOD)
            s.nResolution = toDpi(w);
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            s.nMinDpi = toDpi(d->constraint.range->min);
            s.nMaxDpi = toDpi(d->constraint.range->max);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list[0] > 0) {
            // Element 0 is the count and the values follow: {3, 75, 150, 300} gives 75 to 300, the
            // first and last entries.
            s.nMinDpi = toDpi(d->constraint.word_list[1]);
            s.nMaxDpi = toDpi(d->constraint.word_list[d->constraint.word_list[0]]);
        }
    }
}

void CTwain::ApplySettings(const tagScanSettings& s)
{
    const SANE_Option_Descriptor* d = nullptr;
    int i = FindSaneOption(m_api->getOption, m_hSource, SANE_NAME_SCAN_MODE, &d);
    if (i > 0 && !s.strMode.IsEmpty() && SANE_OPTION_IS_SETTABLE(d->cap) && d->type == SANE_TYPE_STRING) {
        std::string value = kvt::WideToUtf8Str(s.strMode.str());
        // The backend may use the full option size, so the text is padded to it, with room for at
        // least one closing zero: "Gray" becomes 10 bytes for size 10, and 5 for size 3.
        value.resize(std::max<size_t>(size_t(std::max(d->size, 1)), value.size() + 1), '\0');
        m_api->control(m_hSource, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    }
    // Looked up again after the mode is set, because setting one option can change the others.
    i = FindSaneOption(m_api->getOption, m_hSource, SANE_NAME_SCAN_RESOLUTION, &d);
    if (i > 0 && s.nResolution > 0 && SANE_OPTION_IS_SETTABLE(d->cap)) {
        SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(s.nResolution) : SANE_Word(s.nResolution);
        m_api->control(m_hSource, i, SANE_ACTION_SET_VALUE, &w, nullptr);
    }
}

bool CTwain::IsFeeder()
{
    const SANE_Option_Descriptor* d = nullptr;
    const int i = FindSaneOption(m_api->getOption, m_hSource, SANE_NAME_SCAN_SOURCE, &d);
    if (i <= 0 || d->type != SANE_TYPE_STRING)
        return false;
    std::string value(size_t(std::max(d->size, 1)), '\0');
    if (m_api->control(m_hSource, i, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return false;
    const QString v = QString::fromUtf8(value.c_str());
    // Backends name their sources freely, so parts of the text decide: "ADF Duplex" is a feeder,
    // "Flatbed" is not.
    return v.contains("ADF", Qt::CaseInsensitive) || v.contains("Feeder", Qt::CaseInsensitive) ||
           v.contains("Duplex", Qt::CaseInsensitive);
}

bool CTwain::ScanOne(QImage& img, int& nBitsPerPixel, bool& bNoDocs)
{
    bNoDocs = false;
    SANE_Status st = m_api->start(m_hSource);
    if (st != SANE_STATUS_GOOD) {
        // Lets the caller tell an empty feeder from a real fault.
        bNoDocs = st == SANE_STATUS_NO_DOCS;
        m_strError = m_api->Status(st);
        return false;
    }
    SANE_Parameters p{};
    if ((st = m_api->getParameters(m_hSource, &p)) != SANE_STATUS_GOOD) {
        m_strError = m_api->Status(st);
        return false;
    }
    const bool gray = p.format == SANE_FRAME_GRAY, rgb = p.format == SANE_FRAME_RGB;
    // Accepts only pictures that arrive in one frame; separate red, green and blue passes are
    // refused, as is colour with one bit per sample.
    if ((!gray && !rgb) || !p.last_frame || p.bytes_per_line <= 0 || p.pixels_per_line <= 0 ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16) || (rgb && p.depth == 1)) {
        m_strError = kvt::UiText(L"IDS_SCAN_IMAGE_FORMAT");
        return false;
    }
    std::string data;
    std::vector<SANE_Byte> buf(65536);
    SANE_Int len = 0;
    // A read may return less than the buffer holds, so it goes on until the status changes; only
    // SANE_STATUS_EOF is a proper end.
    while ((st = m_api->read(m_hSource, buf.data(), SANE_Int(buf.size()), &len)) == SANE_STATUS_GOOD) {
        if (data.size() + size_t(len) > kMaxImageBytes) {
            m_strError = kvt::UiText(L"IDS_SCAN_IMAGE_TOO_LARGE");
            return false;
        }
        data.append(reinterpret_cast<const char*>(buf.data()), size_t(len));
    }
    if (st != SANE_STATUS_EOF) {
        m_strError = m_api->Status(st);
        return false;
    }
    const int bpl = p.bytes_per_line, w = p.pixels_per_line;
    // A device that does not know the height reports no positive line count, so it follows from
    // the data: 1050 bytes at 100 per line make 10 lines, and the partial one is dropped. A known
    // height is cut to what arrived.
    const int lines =
        p.lines > 0 ? std::min<int>(p.lines, int(data.size() / size_t(bpl))) : int(data.size() / size_t(bpl));
    if (lines <= 0) {
        m_strError = kvt::UiText(L"IDS_SCAN_IMAGE_EMPTY");
        return false;
    }
    auto sample = [&](const unsigned char* row, int k) -> int {
        if (p.depth == 16) {
            uint16_t v;
            std::memcpy(&v, row + 2 * k, 2);  // machine order
            // Keeps the high byte: 0xABCD becomes 0xAB.
            return v >> 8;
        }
        return row[k];
    };
    if (p.depth == 1) {
        img = QImage(w, lines, QImage::Format_Mono);
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});  // a set bit is black
        // Row lengths may differ, as Qt pads to four bytes: 100 pixels take 13 bytes packed but 16
        // in the QImage. The shorter length is copied.
        for (int y = 0; y < lines; ++y)
            std::memcpy(img.scanLine(y), data.data() + size_t(y) * size_t(bpl),
                        size_t(std::min(bpl, int(img.bytesPerLine()))));
    } else {
        img = QImage(w, lines, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        for (int y = 0; y < lines; ++y) {
            // Steps by bytes_per_line, not by width, since the device may pad its rows.
            const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + size_t(y) * size_t(bpl);
            if (gray) {
                uchar* dst = img.scanLine(y);
                for (int x = 0; x < w; ++x)
                    dst[x] = uchar(sample(row, x));
            } else {
                auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < w; ++x)
                    dst[x] = qRgb(sample(row, 3 * x), sample(row, 3 * x + 1), sample(row, 3 * x + 2));
            }
        }
    }
    // Describes the scan, not the QImage: 16-bit colour reports 48 although 8 bits per channel are
    // kept.
    nBitsPerPixel = gray ? p.depth : 3 * p.depth;
    tagScanSettings now;
    // Read back from the device, which may have settled on another resolution than the one asked
    // for.
    ReadSettings(now);
    if (now.nResolution > 0) {
        // Dots per inch to dots per metre: 300 / 0.0254 gives 11811.
        const int dpm = int(now.nResolution / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
    }
    return true;
}

bool CTwain::EnableDataSource()
{
    if (!m_bSourceOpen || m_bSourceEnabled)
        return false;
    m_strError.Empty();
    const std::vector<tagScanSource> sources = ListSources();
    tagScanSettings s;
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].strName == m_strSource)
            s.nSource = int(i);
    ReadSettings(s);
    m_bModalUI = 1;
    const bool go = AskScanSettings(sources, s);
    m_bModalUI = 0;
    if (!go)
        return false;
    // A newly chosen source must be open before ApplySettings, which writes to the current handle.
    if (s.nSource >= 0 && s.nSource < int(sources.size()) && sources[size_t(s.nSource)].strName != m_strSource &&
        !OpenDataSource(&sources[size_t(s.nSource)].strName))
        return false;
    ApplySettings(s);
    // Set before the first sheet, as DisableDataSource sends the cancel only while this flag is
    // set.
    m_bSourceEnabled = 1;
    const bool feeder = IsFeeder();
    // A count of -1 gives up to 500 sheets from a feeder and one otherwise; 3 gives at most 3.
    const int most = m_nImageCount < 0 ? (feeder ? kMaxFeederImages : 1) : m_nImageCount;
    int delivered = 0;
    bool failed = false;
    for (int n = 0; n < most; ++n) {
        QImage img;
        int bpp = 0;
        bool noDocs = false;
        if (!ScanOne(img, bpp, noDocs)) {
            // An empty feeder after the first sheet is the end, not a fault.
            failed = !(noDocs && n > 0);
            break;
        }
        // A picture that is not accepted is left out of the count, but the scan goes on.
        if (DeliverImage(img, bpp))
            ++delivered;
    }
    // SANE wants a cancel after the last picture too, so this runs however the loop ended.
    DisableDataSource();
    // The normal end of a feeder has left its "no documents" status here.
    if (!failed)
        m_strError.Empty();
    return delivered > 0 && !failed;
}

bool CTwain::DisableDataSource()
{
    if (!m_bSourceEnabled)
        return false;
    m_api->cancel(m_hSource);
    m_bSourceEnabled = 0;
    return true;
}
