/*
 * Registers a file extension with the user's desktop by writing two files under the user data
 * folder: a MIME description that ties the extension to a type, and a desktop entry that opens the
 * type with a command. RegisterFileTypeForUser builds both texts, escaping each value for its
 * format, and WriteWhole puts them on disk only when they differ from what is there.
 */
#include "FileTypes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CodePage.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const CString& text)
{
    return kvt::WideToUtf8Str(text.str());
}

// Handles element text and double-quoted attributes alike; the single quote is left as it is.
std::string XmlText(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += ch;
        }
    }
    return out;
}

// Desktop entries keep values on one line.
std::string OneLine(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '\n' || ch == '\r')
            out += ' ';
        else if (ch == '\\')
            out += "\\\\";
        else
            out += ch;
    }
    return out;
}

// A relative XDG_DATA_HOME is ignored, as the base directory rules ask. Without HOME either, the
// result is /tmp/.local/share.
fs::path UserDataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return data;
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share";
}

// True when the file holds exactly content.
bool Holds(const fs::path& path, const std::string& content)
{
    std::error_code ec;
    // A missing file sets ec and counts as different; a size mismatch saves reading the file.
    if (fs::file_size(path, ec) != content.size() || ec)
        return false;
    std::ifstream in(path, std::ios::binary);
    std::string now(content.size(), '\0');
    return in.read(now.data(), std::streamsize(now.size())) && now == content;
}

bool WriteWhole(const fs::path& path, const std::string& content)
{
    // Registered at every start: an entry that is already current is left alone.
    if (Holds(path, content))
        return true;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Written beside the target and then renamed over it, so that a reader finds the old file or
    // the new one, not half of one. The inner block closes the stream before the rename.
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << content;
        if (!out.flush())
            return false;
    }
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace

// The whole command becomes one quoted argument, so a path with spaces works but arguments inside
// it would not be split off. %f stands for the file being opened.
CString DesktopExecLine(const CString& command)
{
    // Inside double quotes the desktop entry format escapes ", `, $ and \.
    CString line(L"\"");
    for (wchar_t ch : command.str()) {
        if (ch == L'"' || ch == L'`' || ch == L'$' || ch == L'\\')
            line += L'\\';
        line += ch;
    }
    line += L"\" %f";
    return line;
}

bool RegisterFileTypeForUser(const CString& extension, const CString& command, const CString& typeName,
                             const CString& iconPath, const CString& description)
{
    CString bare = extension;
    // ".abc" and "abc" both give application/x-kvt-abc, kvt-abc.xml and kvt-abc.desktop, so
    // registering again replaces the same files.
    bare.TrimLeft(L'.');
    if (bare.IsEmpty() || command.IsEmpty())
        return false;
    const std::string ext = Utf8(bare);
    const std::string mimeType = "application/x-kvt-" + ext;
    const fs::path data = UserDataFolder();

    std::string mime;
    mime += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    mime += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    mime += "  <mime-type type=\"" + mimeType + "\">\n";
    mime += "    <comment>" + XmlText(Utf8(description)) + "</comment>\n";
    mime += "    <glob pattern=\"*." + XmlText(ext) + "\"/>\n";
    mime += "  </mime-type>\n";
    mime += "</mime-info>\n";

    std::string entry;
    entry += "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=" + OneLine(Utf8(typeName)) + "\n";
    entry += "Comment=" + OneLine(Utf8(description)) + "\n";
    // The Exec value is written as the format reads it (its own escapes).
    std::string exec;
    // Desktop entry strings have their own backslash escape on top of the quoting, so each
    // backslash is doubled again: a $ in the command is \$ after DesktopExecLine and \\$ in the
    // file.
    for (char ch : Utf8(DesktopExecLine(command)))
        exec += (ch == '\\') ? std::string("\\\\") : std::string(1, ch);
    entry += "Exec=" + exec + "\n";
    entry += "Icon=" + OneLine(Utf8(iconPath)) + "\n";
    entry += "MimeType=" + mimeType + ";\n";
    // Keeps the entry out of the application menus while it still serves to open files.
    entry += "NoDisplay=true\n";
    entry += "Terminal=false\n";

    // The desktop entry is written only once the MIME file is in place; false means one of them
    // failed.
    return WriteWhole(data / "mime" / "packages" / ("kvt-" + ext + ".xml"), mime) &&
           WriteWhole(data / "applications" / ("kvt-" + ext + ".desktop"), entry);
}
