// The summary status of one map, opened by KC_openmapstatus (another
// server's map-status device, usually) and shared by every connection that
// opened the status of the same map. It depends on the map's main graph:
//
//   0xDFEF0001 a device vertex changed status: KU_mapstatuschange with the
//              map's status text and its counts, to every connection that
//              has it open; except that the first change to OK right after
//              the remembered level was unknown sends nothing (a map coming
//              up reports each device once, not each device's first OK).
//              The device's level is remembered either way.
//   0xBF010001 the map closes: KU_closemapstatus, every connection let go,
//              and the dispatcher asked to drop the object (CloseMapStatus).
//
// The status text is "down" when any device is down, else "alarm", else
// "warning", else "okay"; okay counts every device in none of the three
// (unknown ones included). Its id is "m%lx" with the graph's unique id.
// Main thread only.
#pragma once

#include "CTarnListener.h"
#include "RTQDoc.h"

class CGraphPane;

class CTarnOpenMapStatus : public CTarnListener {
public:
    enum : SInt32 { kMapClosing = SInt32(0xBF010001), kVertexStatusChanged = SInt32(0xDFEF0001) };

    void ITarnOpenMapStatus(RTQDoc doc);
    void Dispose() override;
    void ProviderChanged(CCollaborator* provider, SInt32 reason, void* info) override;
    void DoCmdList(CStream* out) override;

    // "m%lx"; empty once the map has closed.
    void GetMapStatusID(unsigned char* id) const;
    // False for an empty name or a closed map; the id exactly, or the
    // map's name in any case.
    Boolean EqualName(const unsigned char* name) const;
    Boolean IsDone() const { return !itsDoc.Exists(); }
    RTQDoc GetDocument() const { return itsDoc; }

    // The reply's body: "<mapstatus name=... status=... condition=...
    // server=... down=.. alarm=.. warn=.. okay=../>", counts only when
    // above 0.
    void KRWriteMapStatus(CStream* stream);
    // Preference 2500, else the machine's name, escaped.
    static void GetServerName(unsigned char* out);

protected:
    ~CTarnOpenMapStatus() override = default;

private:
    struct Counts {
        SInt32 down, alarm, warning, okay;
        const char* status;
    };
    Counts GetCounts() const;
    void SendStatusChange();
    void MapClosing();

    RTQDoc itsDoc;
    CGraphPane* itsGraph = nullptr;
    UInt32 itsGraphID = 0;
    SInt16 itsLastLevel = 1;
};
