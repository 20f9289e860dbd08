// Map selections to and from blocks of memory (see CTQClipping.h).
#include "CTQClipping.h"

#include "CHandleStream.h"
#include "CInternet.h"
#include "CInternetPane.h"
#include "CRouter.h"
#include "CTQFileLoader.h"
#include "CTQFileSaver.h"
#include "SKForgetObject.h"

void CTQClipping::ITQClipping() {}

void CTQClipping::SaveSelection(RTQDoc doc, Handle block) {
    XAssertText(block, "theData");
    SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, block, SInt32(kBlockGrowth)));
    SKForgetObject saver(New<CTQFileSaver>(&CTQFileSaver::ITQFileSaver, stream.Get()));
    saver->SaveSelection(doc);
}

void CTQClipping::LoadSelection(RTQDoc doc, Handle block) {
    XAssertText(block, "theData");
    SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, block, SInt32(kBlockGrowth)));
    SKForgetObject loader(New<CTQFileLoader>(&CTQFileLoader::ITQFileLoader, stream.Get(), "<Clipboard>"_p));
    loader->LoadSelection(doc);
}

void CTQClipping::SaveSelectionAsText(RTQDoc doc, Handle block) {
    XAssertText(doc.Exists(), "doc.Exists()");
    CInternet* internet = doc.GetInternet();
    XAssertText(internet, "internet");
    CGraphPane* graph = doc.GetMainGraph();
    XAssertText(graph, "graph");
    XAssertText(block, "theData");

    SKForgetObject stream(New<CHandleStream>(&CHandleStream::IHandleStream, block, SInt32(kBlockGrowth)));
    stream->Open(WriteStream);
    if (CInternetPane* view = dynamic_cast<CInternetPane*>(graph)) view->MarkSelectedInternetItems();
    internet->DoForRouters1(
        [](CObject* object, void* data) {
            CRouter* router = static_cast<CRouter*>(object);
            if (!router->IsSelected()) return;
            Str255 name;
            router->GetUserDefinedName(name);
            if (name[0] == 0) router->GetSmartName(name);
            static_cast<CStream*>(data)->Printf("%#s\r", static_cast<const unsigned char*>(name));
        },
        stream.Get());
    stream->Truncate(stream->Position());
    stream->Close();
}
