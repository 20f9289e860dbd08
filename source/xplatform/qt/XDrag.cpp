#include "XDrag.h"

#include <sys/random.h>

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QStyleHints>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <vector>

#include "XCanvasWindow.h"
#include "XEvents.h"
#include "XPlatform.h"
#include "XQtText.h"

namespace {

struct Flavor {
    OSType type;
    FlavorFlags flags;
    std::string bytes;
    // Added without data: the send procedure gives it when first wanted.
    bool promised = false;
};

struct Item {
    DragItemRef reference;
    Rect bounds;
    std::vector<Flavor> flavors;
};

}  // namespace

struct OpaqueDragRef {
    std::vector<Item> items;
    // A drag this program tracks: its number while it is tracked (0
    // otherwise), the window it started in, and whether it has been over
    // another window since.
    UInt32 serial = 0;
    UInt32 senderWindow = 0;
    bool leftSender = false;
    UInt32 attributes = 0;
    Point mouse = {0, 0};
    bool hilite = false;
    // A drag a window received: that window's number, and the serial of
    // the drag of this program it copies (0 for another program's).
    UInt32 window = 0;
    UInt32 source = 0;
    DragSendDataProc sendProc = nullptr;
    void* sendRefCon = nullptr;
};

namespace {

const char kNameFormat[] = "application/x-topowatcher-drag";

UInt32 sSerial = 0;
// The drags being tracked, by serial: a drop in this program reads them.
std::map<UInt32, DragReference> sTracked;
XDragExecHook sExecHook;

Item* FindItem(DragReference drag, DragItemRef item) {
    for (Item& i : drag->items)
        if (i.reference == item) return &i;
    return nullptr;
}

Flavor* FindFlavor(Item* item, OSType type) {
    for (Flavor& f : item->flavors)
        if (f.type == type) return &f;
    return nullptr;
}

// Asks the send procedure for a promised flavour's data, once: a drag a
// window received asks the drag of this program it copies and takes the
// data from there.
OSErr Fulfil(DragReference drag, DragItemRef itemRef, Flavor* flavor);

// Looks up the item and its flavour; the error when either is missing.
// With data wanted, a promised flavour gets its data first.
OSErr Find(DragReference drag, DragItemRef itemRef, OSType type, Flavor** flavor, bool wantData = false) {
    if (!drag) return badDragRefErr;
    Item* item = FindItem(drag, itemRef);
    if (!item) return badDragItemErr;
    *flavor = FindFlavor(item, type);
    if (!*flavor) return badDragFlavorErr;
    return wantData ? Fulfil(drag, itemRef, *flavor) : OSErr(0);
}

OSErr Fulfil(DragReference drag, DragItemRef itemRef, Flavor* flavor) {
    if (!flavor->promised) return 0;
    flavor->promised = false;
    if (drag->source) {
        auto tracked = sTracked.find(drag->source);
        if (tracked == sTracked.end()) return badDragFlavorErr;
        Flavor* theirs = nullptr;
        if (OSErr err = Find(tracked->second, itemRef, flavor->type, &theirs, true)) return err;
        flavor->bytes = theirs->bytes;
        return 0;
    }
    if (!drag->sendProc) return badDragFlavorErr;
    return drag->sendProc(flavor->type, drag->sendRefCon, itemRef, drag);
}

// The file URLs of the drag's 'path' flavours that leave the program,
// promised ones asked for first (those whose procedure fails are left
// out).
QList<QUrl> PathUrlsOf(DragReference drag) {
    QList<QUrl> urls;
    for (Item& item : drag->items)
        for (Flavor& flavor : item.flavors) {
            if (flavor.type != kDragFlavorPath || (flavor.flags & flavorSenderOnly)) continue;
            if (Fulfil(drag, item.reference, &flavor) != 0) continue;
            if (!flavor.bytes.empty() && flavor.bytes[0] == '/')
                urls.append(QUrl::fromLocalFile(QString::fromStdString(flavor.bytes)));
        }
    return urls;
}

bool HasPromisedPath(DragReference drag) {
    for (const Item& item : drag->items)
        for (const Flavor& flavor : item.flavors)
            if (flavor.type == kDragFlavorPath && flavor.promised && !(flavor.flags & flavorSenderOnly)) return true;
    return false;
}

// What a drag of this program carries to the window system. A promised
// file is written when a receiver asks for the URI list while the drag
// is tracked (a file manager that looks at it on the way), or once the
// drag has ended on another program's window: the window system's drop
// ends the drag here before that program asks for the data, which then
// comes from the list kept at the end.
class DragMimeData : public QMimeData {
public:
    DragMimeData(UInt32 serial, bool promisesFiles) : itsSerial(serial), itsPromisesFiles(promisesFiles) {}
    void KeepUrls(const QList<QUrl>& urls) { itsKeptUrls = urls; }

    QStringList formats() const override {
        QStringList types = QMimeData::formats();
        if (itsPromisesFiles && !types.contains(kUriList)) types.append(kUriList);
        return types;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }

protected:
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        if (!itsPromisesFiles || type != kUriList) return QMimeData::retrieveData(type, metaType);
        auto tracked = sTracked.find(itsSerial);
        const QList<QUrl> urls = tracked != sTracked.end() ? PathUrlsOf(tracked->second) : itsKeptUrls;
        if (urls.isEmpty()) return QVariant();
        // The bytes of the list, or (as the window system's drag asks for
        // it, through urls()) the URLs themselves.
        if (metaType.id() == QMetaType::QByteArray) {
            QByteArray list;
            for (const QUrl& url : urls) list += url.toEncoded() + "\r\n";
            return list;
        }
        QVariantList list;
        for (const QUrl& url : urls) list.append(url);
        return list;
    }

private:
    static inline const QString kUriList = QStringLiteral("text/uri-list");
    UInt32 itsSerial;
    bool itsPromisesFiles;
    QList<QUrl> itsKeptUrls;
};

std::string Nonce() {
    static const std::string nonce = [] {
        unsigned char bytes[8] = {};
        if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) abort();
        char text[17];
        for (int i = 0; i < 8; ++i) snprintf(text + 2 * i, 3, "%02x", bytes[i]);
        return std::string(text, 16);
    }();
    return nonce;
}

DragMimeData* MimeOf(DragReference drag) {
    const bool promises = HasPromisedPath(drag);
    auto* data = new DragMimeData(drag->serial, promises);
    const std::string name = Nonce() + ":" + std::to_string(drag->serial);
    data->setData(kNameFormat, QByteArray(name.data(), qsizetype(name.size())));
    QList<QUrl> urls;
    bool textSet = false;
    for (const Item& item : drag->items)
        for (const Flavor& flavor : item.flavors) {
            if (flavor.flags & flavorSenderOnly) continue;
            if (flavor.type == kDragFlavorText && !textSet) {
                data->setText(XSystemTextOf(flavor.bytes));
                textSet = true;
            } else if (flavor.type == kDragFlavorPath && !flavor.bytes.empty() && flavor.bytes[0] == '/') {
                urls.append(QUrl::fromLocalFile(QString::fromStdString(flavor.bytes)));
            }
        }
    // With a promise the URI list is made when asked for, whole.
    if (!urls.isEmpty() && !promises) data->setUrls(urls);
    return data;
}

Item& AddItem(DragReference drag, DragItemRef reference) {
    drag->items.push_back(Item{reference, Rect{0, 0, 0, 0}, {}});
    return drag->items.back();
}

// A drag this process tracks, named by the data: NULL for anyone else's
// (another process's nonce, a number not tracked now).
DragReference TrackedDragOf(const QMimeData* data) {
    if (!data->hasFormat(kNameFormat)) return nullptr;
    const std::string name = data->data(kNameFormat).toStdString();
    const size_t colon = name.find(':');
    if (colon == std::string::npos || name.substr(0, colon) != Nonce()) return nullptr;
    char* end = nullptr;
    const unsigned long serial = strtoul(name.c_str() + colon + 1, &end, 10);
    if (end == name.c_str() + colon + 1 || *end != '\0') return nullptr;
    auto found = sTracked.find(UInt32(serial));
    return found == sTracked.end() ? nullptr : found->second;
}

}  // namespace

// ---------------------------------------------------------------- making

OSErr NewDrag(DragReference* drag) {
    if (!drag) return kErrParam;
    *drag = new OpaqueDragRef;
    return 0;
}

OSErr DisposeDrag(DragReference drag) {
    if (!drag) return badDragRefErr;
    if (drag->serial) sTracked.erase(drag->serial);
    delete drag;
    return 0;
}

OSErr AddDragItemFlavor(DragReference drag, DragItemRef itemRef, OSType type, const void* data, SInt32 size,
                        FlavorFlags flags) {
    if (!drag) return badDragRefErr;
    if (size < 0 || (!data && size > 0)) return kErrParam;
    Item* item = FindItem(drag, itemRef);
    if (!item) item = &AddItem(drag, itemRef);
    const char* bytes = static_cast<const char*>(data);
    std::string value(bytes, bytes ? size_t(size) : 0);
    Flavor added{type, flags, std::move(value), bytes == nullptr};
    if (Flavor* flavor = FindFlavor(item, type))
        *flavor = std::move(added);
    else
        item->flavors.push_back(std::move(added));
    return 0;
}

OSErr SetDragSendProc(DragReference drag, DragSendDataProc proc, void* refCon) {
    if (!drag) return badDragRefErr;
    drag->sendProc = proc;
    drag->sendRefCon = refCon;
    return 0;
}

OSErr SetDragItemFlavorData(DragReference drag, DragItemRef item, OSType type, const void* data, SInt32 size,
                            UInt32 offset) {
    if (size < 0 || (!data && size > 0) || offset > 0x7FFFFFFF) return kErrParam;
    Flavor* flavor = nullptr;
    if (OSErr err = Find(drag, item, type, &flavor)) return err;
    flavor->promised = false;
    flavor->bytes.resize(offset, '\0');
    if (size > 0) flavor->bytes.append(static_cast<const char*>(data), size_t(size));
    return 0;
}

OSErr SetDragItemBounds(DragReference drag, DragItemRef itemRef, const Rect* bounds) {
    if (!drag) return badDragRefErr;
    if (!bounds) return kErrParam;
    Item* item = FindItem(drag, itemRef);
    if (!item) return badDragItemErr;
    item->bounds = *bounds;
    return 0;
}

// ---------------------------------------------------------------- asking

OSErr CountDragItems(DragReference drag, UInt16* count) {
    if (!drag) return badDragRefErr;
    if (!count) return kErrParam;
    *count = UInt16(std::min<size_t>(drag->items.size(), 0xFFFF));
    return 0;
}

OSErr GetDragItemReferenceNumber(DragReference drag, UInt16 index, DragItemRef* item) {
    if (!drag) return badDragRefErr;
    if (!item) return kErrParam;
    if (index < 1 || index > drag->items.size()) return badDragItemErr;
    *item = drag->items[index - 1].reference;
    return 0;
}

OSErr CountDragItemFlavors(DragReference drag, DragItemRef itemRef, UInt16* count) {
    if (!drag) return badDragRefErr;
    if (!count) return kErrParam;
    Item* item = FindItem(drag, itemRef);
    if (!item) return badDragItemErr;
    *count = UInt16(std::min<size_t>(item->flavors.size(), 0xFFFF));
    return 0;
}

OSErr GetFlavorType(DragReference drag, DragItemRef itemRef, UInt16 index, OSType* type) {
    if (!drag) return badDragRefErr;
    if (!type) return kErrParam;
    Item* item = FindItem(drag, itemRef);
    if (!item) return badDragItemErr;
    if (index < 1 || index > item->flavors.size()) return badDragFlavorErr;
    *type = item->flavors[index - 1].type;
    return 0;
}

OSErr GetFlavorFlags(DragReference drag, DragItemRef item, OSType type, FlavorFlags* flags) {
    if (!flags) return kErrParam;
    Flavor* flavor = nullptr;
    if (OSErr err = Find(drag, item, type, &flavor)) return err;
    *flags = flavor->flags;
    return 0;
}

OSErr GetFlavorDataSize(DragReference drag, DragItemRef item, OSType type, SInt32* size) {
    if (!size) return kErrParam;
    Flavor* flavor = nullptr;
    if (OSErr err = Find(drag, item, type, &flavor, true)) return err;
    *size = SInt32(std::min<size_t>(flavor->bytes.size(), 0x7FFFFFFF));
    return 0;
}

OSErr GetFlavorData(DragReference drag, DragItemRef item, OSType type, void* data, SInt32* size, UInt32 offset) {
    if (!size || *size < 0 || (!data && *size > 0)) return kErrParam;
    Flavor* flavor = nullptr;
    if (OSErr err = Find(drag, item, type, &flavor, true)) return err;
    const size_t available = offset < flavor->bytes.size() ? flavor->bytes.size() - offset : 0;
    *size = SInt32(std::min<size_t>(size_t(*size), available));
    if (*size > 0) memcpy(data, flavor->bytes.data() + offset, size_t(*size));
    return 0;
}

OSErr GetDragAttributes(DragReference drag, UInt32* attributes) {
    if (!drag) return badDragRefErr;
    if (!attributes) return kErrParam;
    *attributes = drag->attributes;
    return 0;
}

OSErr GetDragMouse(DragReference drag, Point* mouse) {
    if (!drag) return badDragRefErr;
    if (!mouse) return kErrParam;
    *mouse = drag->mouse;
    return 0;
}

OSErr ShowDragHilite(DragReference drag, RgnHandle region, Boolean inside) {
    if (!drag) return badDragRefErr;
    drag->hilite = true;
    if (XCanvasWindow* window = XCanvasWindow::FromNumber(drag->window)) window->SetDragHilite(region, inside);
    return 0;
}

OSErr HideDragHilite(DragReference drag) {
    if (!drag) return badDragRefErr;
    if (drag->hilite)
        if (XCanvasWindow* window = XCanvasWindow::FromNumber(drag->window)) window->SetDragHilite(nullptr, FALSE);
    drag->hilite = false;
    return 0;
}

Boolean IsDragHiliteShown(DragReference drag) { return drag && drag->hilite; }

// ---------------------------------------------------------------- tracking

OSErr TrackDrag(DragReference drag, const EventRecord* event, RgnHandle) {
    if (!drag) return badDragRefErr;
    if (!event) return kErrParam;
    XCanvasWindow* sender = nullptr;
    XCanvasWindow::FindWindowPart(*event, &sender);
    drag->senderWindow = sender ? sender->GetNumber() : 0;
    drag->leftSender = false;
    drag->serial = ++sSerial;
    sTracked[drag->serial] = drag;
    DragMimeData* data = MimeOf(drag);
    SInt32 action = 0;
    if (sExecHook) {
        action = sExecHook(data);
        delete data;
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QObject* source = sender ? static_cast<QObject*>(static_cast<QWidget*>(sender->GetWidget())) : qApp;
        // Qt owns the drag once it runs (and keeps it, with its data, until
        // the receiver has taken the drop); the source keeps it from
        // leaking should it not delete it.
        QPointer<QDrag> qdrag = new QDrag(source);
        QPointer<QMimeData> kept = data;
        qdrag->setMimeData(data);
        action = SInt32(qdrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction));
        // Taken by another program, which asks for the data only now: the
        // promised files are made while their sender is still there.
        if (action != Qt::IgnoreAction && qdrag && !qdrag->target() && kept && HasPromisedPath(drag))
            data->KeepUrls(PathUrlsOf(drag));
    } else {
        delete data;
    }
    sTracked.erase(drag->serial);
    drag->serial = 0;
    return action == Qt::IgnoreAction ? OSErr(userCanceledErr) : OSErr(0);
}

Boolean XDragHasStarted(Point mouseDown) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return FALSE;
    if (QGuiApplication::mouseButtons() == Qt::NoButton) return FALSE;
    const QPoint now = QCursor::pos();
    const int distance = std::abs(now.x() - mouseDown.h) + std::abs(now.y() - mouseDown.v);
    return distance >= QGuiApplication::styleHints()->startDragDistance();
}

SInt16 XDragStartDistance() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    return SInt16(QGuiApplication::styleHints()->startDragDistance());
}

void XSetDragExecHook(XDragExecHook hook) { sExecHook = std::move(hook); }

const char* XDragNameFormat() { return kNameFormat; }
std::string XDragProcessNonce() { return Nonce(); }

// ---------------------------------------------------------------- receiving

DragReference XDragReceived(const void* mimeData, UInt32 windowNumber, Point mouse) {
    auto* drag = new OpaqueDragRef;
    drag->mouse = mouse;
    drag->window = windowNumber;
    const auto* data = static_cast<const QMimeData*>(mimeData);
    if (!data) return drag;
    if (DragReference tracked = TrackedDragOf(data)) {
        drag->items = tracked->items;
        drag->source = tracked->serial;
        const bool inside = windowNumber == tracked->senderWindow;
        if (!inside) tracked->leftSender = true;
        drag->attributes = UInt32(kDragInsideSenderApplication) | (inside ? UInt32(kDragInsideSenderWindow) : 0u) |
                           (tracked->leftSender ? UInt32(kDragHasLeftSenderWindow) : 0u);
        return drag;
    }
    // Anyone else's: what the window system's types say, never a type of
    // ours (another process of this program, or one posing as it).
    DragItemRef next = 1;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QByteArray path = url.toLocalFile().toUtf8();
        AddItem(drag, next).flavors.push_back(Flavor{kDragFlavorPath, 0, path.toStdString()});
        ++next;
    }
    if (data->hasText() && !data->hasUrls()) {
        Item* first = drag->items.empty() ? &AddItem(drag, 1) : &drag->items.front();
        first->flavors.push_back(Flavor{kDragFlavorText, 0, XMacRomanTextOf(data->text())});
    }
    return drag;
}

void XDragMoved(DragReference drag, Point mouse) {
    if (drag) drag->mouse = mouse;
}
