/*
 * Builds the text of an outgoing mail in memory and keeps no state between calls. CreateEmailData
 * joins the header, whose lines go through HeaderLine, to the body from CreateMesgBody and adds
 * the terminator. The addresses for the mail commands take a separate path: CopyEmailAddressList
 * cuts a list at commas and reduces the pieces with CopyEmailAddress.
 */
#include "UMailText.h"

#include <cctype>

namespace {

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string HeaderLine(const char* label, const std::string& value) {
    std::string line(label);
    line += value;
    for (char& c : line) {
        c = char(c & 0x7F);
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    // Room is left for the CR LF: at most 253 bytes of label and value plus 2 make 255, so a cut
    // does not cost the line its end.
    if (line.size() > UMailText::kMaxHeaderLine - 2) line.resize(UMailText::kMaxHeaderLine - 2);
    return line + "\r\n";
}

}  // namespace

std::string UMailText::CopyEmailAddress(const std::string& text) {
    if (text.empty()) return "<>";
    size_t open = text.find('<');
    size_t close = text.rfind('>');
    size_t start = open == std::string::npos ? 0 : open + 1;
    // The span's last character: before the last ">", else the text's last.
    SInt64 end = close == std::string::npos ? SInt64(text.size()) - 1 : SInt64(close) - 1;
    std::string out = "<";
    // The positions are signed because a ">" at position 0 puts the end at -1. That case, and a
    // last ">" before the first "<", fail this test and give "<>".
    if (SInt64(start) < end) {
        int depth = 0;
        for (SInt64 i = SInt64(start); i <= end; ++i) {
            // The top bit goes before the blank test: Mac Roman 0x8D, 0x8A
            // and 0xA0 would otherwise pass as letters and reach the
            // server as CR, LF and a blank inside MAIL FROM or RCPT TO.
            unsigned char c = (unsigned char)text[size_t(i)] & 0x7F;
            if (c == '(') {
                depth++;
                continue;
            }
            if (c == ')') {
                // A stray ")" must not take the depth below 0, or the next "(" would only bring it
                // back to 0 and its comment would pass as address text.
                if (depth > 0) depth--;
                continue;
            }
            if (depth > 0 || IsBlank(c)) continue;
            out += char(c);
        }
    }
    return out + ">";
}

Boolean UMailText::IsStorableAddress(const std::string& address) {
    for (char c : address)
        if ((unsigned char)c < 0x20 || (unsigned char)c > 0x7E) return FALSE;
    return TRUE;
}

Boolean UMailText::IsStorableAddress(const unsigned char* address) {
    return IsStorableAddress(std::string(reinterpret_cast<const char*>(address + 1), address[0]));
}

std::vector<std::string> UMailText::CopyEmailAddressList(const std::string& destinations) {
    std::vector<std::string> list;
    size_t from = 0;
    for (;;) {
        size_t comma = destinations.find(',', from);
        std::string address =
            CopyEmailAddress(destinations.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (address != "<>") list.push_back(address);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return list;
}

std::string UMailText::CreateMesgHeader(const Header& header) {
    std::string text = HeaderLine("Date: ", header.date);
    text += HeaderLine("From: ", header.from);
    text += HeaderLine("To: ", header.to);
    text += HeaderLine("Subject: ", header.subject);
    if (!header.errorsTo.empty()) text += HeaderLine("Errors-to:", header.errorsTo);
    for (const std::string& line : header.mailerLines) {
        // An empty entry ends the list, since written out it would be the empty line that closes
        // the header.
        if (line.empty()) break;
        text += HeaderLine("", line);
    }
    return text + "\r\n";
}

std::string UMailText::CreateMesgBody(const void* body, SInt32 length) {
    std::string in;
    if (body != nullptr && length > 0) in.assign(static_cast<const char*>(body), size_t(length));
    for (char& c : in) c = char(c & 0x7F);

    // Wrapped, with CR LF ends.
    std::string wrapped;
    wrapped.reserve(in.size() + in.size() / 40 + 2);
    const size_t kNone = std::string::npos;
    // lineStart and breakAt are positions in the input, breakAt the one just after the line's last
    // blank; length80 counts the characters since lineStart.
    size_t lineStart = 0, breakAt = kNone, length80 = 0;
    auto endLine = [&](size_t at) {
        wrapped.append(in, lineStart, at - lineStart);
        wrapped += "\r\n";
    };
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one line end; so is each lone CR or LF.
            endLine(i);
            if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
            lineStart = i + 1;
            breakAt = kNone;
            length80 = 0;
            continue;
        }
        ++length80;
        if (c == ' ') {
            breakAt = i + 1;
            if (length80 >= kWrapLimit) {
                endLine(breakAt);
                lineStart = breakAt;
                breakAt = kNone;
                length80 = 0;
            }
            continue;
        }
        if (length80 < kWrapMargin) continue;
        // If the 80th character is no blank and the last blank was the 75th, the line ends after
        // 75 characters and the new one already holds 5.
        if (breakAt != kNone && breakAt > lineStart) {
            endLine(breakAt);
            lineStart = breakAt;
            length80 = i + 1 - lineStart;
        } else {
            endLine(i + 1);
            lineStart = i + 1;
            length80 = 0;
        }
        breakAt = kNone;
    }
    wrapped.append(in, lineStart, kNone);

    // Periods at line starts doubled.
    std::string out;
    out.reserve(wrapped.size() + 8);
    bool atStart = true;
    for (char c : wrapped) {
        // Done after wrapping, because a wrap can bring a "." to a line start. A line with a lone
        // "." would end the mail at the server.
        if (atStart && c == '.') out += '.';
        out += c;
        atStart = c == '\n';
    }
    return out;
}

// The terminator's first CR LF ends the body's last line, which CreateMesgBody leaves open.
std::string UMailText::CreateEmailData(const Header& header, const void* body, SInt32 length) {
    return CreateMesgHeader(header) + CreateMesgBody(body, length) + "\r\n.\r\n";
}
