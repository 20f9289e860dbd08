// A map document that has nothing: no name, no map, no graph, no access
// lists, no charts and no file; every look-up finds nothing. Test doubles
// derive from it and answer only what their tests ask.
#pragma once

#include "CDirectorOwner.h"
#include "CTQMapDoc.h"

namespace tqtest {

// The document and its director owner are two bases of one object, so a test's subclass can stand
// in for either. Setters drop what they are given, and the getters go on answering empty, 0 or
// FALSE.
class NullMapDoc : public CDirectorOwner, public CTQMapDoc {
public:
    CDirectorOwner* AsDirectorOwner() override { return this; }
    // Zeroes the first byte alone, which is the length of a Pascal string and the end of a C one;
    // name needs room for at least that byte.
    void GetName(unsigned char* name) override { name[0] = 0; }
    CInternet* GetInternet() override { return nullptr; }
    CGraphPane* GetMainGraph() override { return nullptr; }
    // The same id on each call; a test that needs distinct ones overrides this.
    UInt32 GetUniqueGraphID() override { return 0; }
    CStreamAccessList* GetWebAccessList() override { return nullptr; }
    CStreamAccessList* GetTarnAccessList() override { return nullptr; }
    void GetWebFolderName(unsigned char* name) override { name[0] = 0; }
    void SetWebFolderName(const unsigned char*) override {}
    Boolean GetChanged() override { return FALSE; }
    void SetChanged() override {}
    UInt32 GetLastUniqueID() override { return 0; }
    void SetLastUniqueID(UInt32) override {}
    CVertexPane* FindVertexPtrInstance(const unsigned char*) override { return nullptr; }
    CEdge* FindEdgePtrInstance(const unsigned char*) override { return nullptr; }
    CRouter* FindRouterPtrInstance(const unsigned char*) override { return nullptr; }
    CLink* FindLinkPtrInstance(const unsigned char*) override { return nullptr; }
    CNetwork* FindNetworkPtrInstance(const unsigned char*) override { return nullptr; }
    CRouter* FindRouterInstance(const unsigned char*) override { return nullptr; }
    CLink* FindLinkInstance(const unsigned char*) override { return nullptr; }
    CNetwork* FindNetworkInstance(const unsigned char*) override { return nullptr; }
    CStripChartWindow* FindChartByTitle(const unsigned char*) override { return nullptr; }
    CStripChartWindow* FindChartByID(UInt32) override { return nullptr; }
    // The function is not called, as there is no chart to pass it.
    void DoForChartWindows1(CObjectFunc1, void*) override {}
    Boolean DoHTMLMethod(CWebStream*, const unsigned char*) override { return FALSE; }
    Boolean IsUsingColorDefinitions() override { return FALSE; }
    void ApplyBackgroundColor(Boolean) override {}
    Boolean HasFile() override { return FALSE; }
    // Leaves the file object untouched; HasFile tells a caller beforehand that there is none.
    void GetFile(XFile*) override {}
    void SaveMap() override {}
    void SaveMapAs(XFile*, OSType) override {}
    // Reports success, 0 being noErr, although nothing is renamed.
    OSErr RenameFile(const unsigned char*) override { return 0; }

protected:
    // Protected, so outside code cannot declare one as a local variable or delete it directly.
    ~NullMapDoc() override = default;
};

}  // namespace tqtest
