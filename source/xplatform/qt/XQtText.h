// The one conversion of the system's plain text at the window system's
// edge (the clipboard, drags): inside, Mac Roman with CR line ends; out
// there, Unicode with LF line ends. A character Mac Roman lacks arrives
// as 0xA5, the bullet; CR LF arrives as one line end. For this folder
// only: the header names Qt's string type.
#pragma once

#include <QString>
#include <string>

QString XSystemTextOf(const std::string& macRoman);
std::string XMacRomanTextOf(const QString& text);
