/*
 * Keeps this program's flavours in a map and mirrors them to Qt's clipboard as one QMimeData. A
 * put or a clear goes through Publish, which offers the whole map anew and then records the object
 * in sOurs. Read answers from the map while the clipboard still holds that object, otherwise from
 * what the clipboard offers. Watch has to be connected before a put, since its handler clears
 * sOurs on a change and Publish sets it afterwards.
 */
#include "XScrap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "XQtText.h"
#include "XPlatform.h"

struct OpaqueScrapRef {};

namespace {

constexpr OSType kText = FourCC("TEXT");
constexpr OSType kPicture = FourCC("PICT");
const QString kPNG = QStringLiteral("image/png");

struct Flavor {
    ScrapFlavorFlags flags;
    std::string bytes;
};

// Only its address counts: calls that take a scrap compare it with this one.
OpaqueScrapRef sScrap;
// What this program last put on the clipboard, and its flavours.
const QMimeData* sOurs = nullptr;
std::map<OSType, Flavor> sFlavors;
UInt32 sChanges = 0;

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

bool IsOurs() { return sOurs && Clipboard()->mimeData() == sOurs; }

// Any change of the clipboard, ours included, forgets what was ours; a
// put says it again once its change is through.
void Watch() {
    static bool watching = false;
    // Without a GUI application nothing is connected and the flag stays false, so a later call
    // tries again.
    if (watching || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QObject::connect(Clipboard(), &QClipboard::dataChanged, [] {
        sOurs = nullptr;
        ++sChanges;
    });
    watching = true;
}

QString FormatOf(OSType type) {
    // 32 characters of prefix, 8 digits and the end mark make 41 bytes, within the 48.
    char name[48];
    snprintf(name, sizeof name, "application/x-topowatcher-scrap-%08x", unsigned(type));
    return QString::fromLatin1(name);
}

// Puts every flavour others may see on the clipboard.
void Publish() {
    Watch();
    auto* data = new QMimeData;
    for (const auto& [type, flavor] : sFlavors) {
        // Left out here but still in sFlavors, where Read finds it while the scrap is ours.
        if (flavor.flags & kScrapFlavorMaskSenderOnly) continue;
        if (type == kText)
            data->setText(XSystemTextOf(flavor.bytes));
        else
            data->setData(FormatOf(type), QByteArray(flavor.bytes.data(), qsizetype(flavor.bytes.size())));
        if (type == kPicture) data->setData(kPNG, QByteArray(flavor.bytes.data(), qsizetype(flavor.bytes.size())));
    }
    Clipboard()->setMimeData(data);
    sOurs = data;
}

// The flavour's bytes; false when the scrap lacks it.
bool Read(OSType type, std::string* bytes, ScrapFlavorFlags* flags) {
    if (IsOurs()) {
        auto found = sFlavors.find(type);
        if (found == sFlavors.end()) return false;
        *bytes = found->second.bytes;
        *flags = found->second.flags;
        return true;
    }
    const QMimeData* data = Clipboard()->mimeData();
    if (!data) return false;
    *flags = kScrapFlavorMaskNone;
    if (type == kText) {
        if (!data->hasText()) return false;
        *bytes = XMacRomanTextOf(data->text());
        return true;
    }
    QString format = FormatOf(type);
    if (!data->hasFormat(format) && type == kPicture) format = kPNG;
    if (!data->hasFormat(format)) return false;
    QByteArray raw = data->data(format);
    bytes->assign(raw.constData(), size_t(raw.size()));
    return true;
}

// Sizes are 32-bit: a larger flavour of another program is cut.
SInt32 SizeOf(const std::string& bytes) { return SInt32(std::min<size_t>(bytes.size(), 0x7FFFFFFF)); }

}  // namespace

OSStatus GetCurrentScrap(ScrapRef* scrap) {
    Watch();
    if (!scrap) return kErrParam;
    *scrap = &sScrap;
    return 0;
}

OSStatus ClearCurrentScrap() {
    sFlavors.clear();
    // With the map empty this publishes an object without formats, so the clipboard is emptied for
    // other programs too.
    Publish();
    return 0;
}

OSStatus GetScrapFlavorFlags(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags* flags) {
    if (scrap != &sScrap || !flags) return kErrParam;
    // Even flags and sizes take a full read, with the bytes copied and foreign text converted.
    std::string bytes;
    return Read(type, &bytes, flags) ? 0 : noTypeErr;
}

OSStatus GetScrapFlavorSize(ScrapRef scrap, ScrapFlavorType type, SInt32* size) {
    if (scrap != &sScrap || !size) return kErrParam;
    std::string bytes;
    ScrapFlavorFlags flags;
    if (!Read(type, &bytes, &flags)) return noTypeErr;
    *size = SizeOf(bytes);
    return 0;
}

OSStatus GetScrapFlavorData(ScrapRef scrap, ScrapFlavorType type, SInt32* byteCount, void* destination) {
    if (scrap != &sScrap || !byteCount || *byteCount < 0 || !destination) return kErrParam;
    std::string bytes;
    ScrapFlavorFlags flags;
    if (!Read(type, &bytes, &flags)) return noTypeErr;
    *byteCount = std::min(*byteCount, SizeOf(bytes));
    // With room for 10 and a flavour of 4 bytes, 4 are copied; with room for 3, the first 3, and
    // the result is still 0.
    memcpy(destination, bytes.data(), size_t(*byteCount));
    return 0;
}

OSStatus PutScrapFlavor(ScrapRef scrap, ScrapFlavorType type, ScrapFlavorFlags flags, SInt32 size, const void* data) {
    if (scrap != &sScrap || size < 0 || (!data && size > 0)) return kErrParam;
    // Another program's put leaves the old map in place, unused; it is dropped here so that stale
    // flavours are not published beside the new one.
    if (!IsOurs()) sFlavors.clear();
    const char* bytes = static_cast<const char*>(data);
    sFlavors[type] = Flavor{flags, std::string(bytes, bytes ? size_t(size) : 0)};
    Publish();
    return 0;
}

UInt32 GetScrapChangeCount() {
    Watch();
    return sChanges;
}
