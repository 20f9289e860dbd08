// The owners of the preferences dialog's settings over a settings folder
// of their own: the preference store, the colour table, the mail service,
// the name resolution list, and the network for the trap receiver (port
// 162 off), all made for the life of the object. The class-wide defaults
// the dialog sets (new charts', devices' and networks' looks, the
// community) are put back as they were when it goes: the maps and charts
// of later tests start as a fresh start has them.
#pragma once

#include <cstring>
#include <string>
#include <tuple>

#include "CColorDefinitions.h"
#include "CMailServer.h"
#include "CNameResolutionTaskList.h"
#include "CNetworkPaneDefaults.h"
#include "CNetworkServices.h"
#include "CRouterDefaults.h"
#include "CRouterPaneDefaults.h"
#include "CStripChartPaneDefaults.h"
#include "CTrapDispatcher.h"
#include "TestSupport.h"
#include "XPrefsReader.h"
#include "support/SettingsFolder.h"

namespace guitest {

// Class-wide defaults, kept by value and put back.
template <class... Fields>
class KeptValues {
public:
    explicit KeptValues(Fields&... fields) : itsFields(fields...), itsValues(fields...) {}
    ~KeptValues() { itsFields = itsValues; }

private:
    std::tuple<Fields&...> itsFields;
    std::tuple<Fields...> itsValues;
};

// A length-prefixed string field, kept and put back.
class KeptText {
public:
    explicit KeptText(unsigned char* field) : itsField(field) { std::memcpy(itsValue, field, sizeof itsValue); }
    ~KeptText() { std::memcpy(itsField, itsValue, sizeof itsValue); }

private:
    unsigned char* itsField;
    Str255 itsValue;
};

template <class Defaults>
struct KeptLooks {
    KeptValues<SInt16, SInt16, SInt16, SInt16, SInt16, SInt16> shorts{
        Defaults::cDefaultVertexShape, Defaults::cDefaultVertexColor, Defaults::cDefaultLabelFont,
        Defaults::cDefaultLabelSize,   Defaults::cDefaultLabelStyle,  Defaults::cDefaultLabelPosition};
    KeptText format{Defaults::cDefaultLabelFormatString};
};

class PreferenceOwners {
public:
    PreferenceOwners() {
        settings.Prefs()->SetPrefBoolean(XPrefsReader::kPrefNoTrapListen, TRUE);
        CNetworkServices::Initialize();
        CColorDefinitions::MakeGlobal();
        gMailServer = New<CMailServer>(&CMailServer::IMailServer);
        gNameResolverTasks = New<CNameResolutionTaskList>(&CNameResolutionTaskList::INameResolutionTaskList, FALSE);
    }
    ~PreferenceOwners() {
        CObject::ForgetCObject(&gNameResolverTasks);
        CObject::ForgetCObject(&gMailServer);
        CColorDefinitions::DisposeGlobal();
        CTrapDispatcher::Destroy();
        CNetworkServices::Destroy();
    }
    // A preference's stored bytes ("" when none are stored).
    std::string StoredBytes(SInt16 number) const {
        char bytes[4096];
        SInt32 length = sizeof(bytes);
        settings.Prefs()->GetPref(number, bytes, &length);
        return std::string(bytes, size_t(length));
    }
    // The same in hex.
    std::string Stored(SInt16 number) const { return tqtest::Hex(StoredBytes(number)); }
    tqtest::SettingsFolder settings;

private:
    using Chart = CStripChartPaneDefaults;
    KeptValues<SInt32, SInt32, Boolean, SInt16, Boolean, Boolean, Boolean, Boolean, Boolean, Boolean, SInt32, Boolean>
        itsChartDefaults{Chart::cDefaultVerticalUpperBound, Chart::cDefaultVerticalLowerBound,
                         Chart::cDefaultMaxAutoAdjust,      Chart::cDefaultVerticalDivisions,
                         Chart::cDefaultShowDate,           Chart::cDefaultShowTime,
                         Chart::cDefaultShowLegend,         Chart::cDefault24HourTime,
                         Chart::cDefaultDayOfWeek,          Chart::cDefaultHiliteDataPoint,
                         Chart::cDefaultTimeInterval,       Chart::cDefaultShowTitle};
    KeptLooks<CRouterPaneDefaults> itsDeviceLooks;
    KeptLooks<CNetworkPaneDefaults> itsNetworkLooks;
    KeptText itsCommunity{CRouterDefaults::cDefaultCommunity};
};

}  // namespace guitest
