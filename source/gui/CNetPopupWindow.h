// The status window of one network of a map: the network's long or short
// information, titled with its label (empty without one). Its text is
// written again only when it switches between the forms; 0x5000 (the
// network disposed) forgets the network and hands the window to the next
// server-core poll for disposal. Its anchors do nothing. Assertions
// (source/gui/CNetPopupWindow): "net", "itsNetwork".
#pragma once

#include "CStylishPopupWindow.h"

class CNetwork;

class CNetPopupWindow : public CStylishPopupWindow {
public:
    void INetPopupWindow(CDirectorOwner* owner, CBureaucrat* supervisor, CNetwork* net);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void UpdateTitle() override;
    void PrintShortInfo(CStream* stream) override;
    void PrintLongInfo(CStream* stream) override;

    Boolean IsNetwork(CNetwork* net) const { return net == itsNetwork; }
    CNetwork* GetNetwork() const { return itsNetwork; }

protected:
    ~CNetPopupWindow() override = default;

    CNetwork* itsNetwork = nullptr;
};
