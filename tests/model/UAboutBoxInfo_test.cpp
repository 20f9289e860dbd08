// The About texts: the filler table against outside oracles (Python's zlib,
// date(1) on the sources' date), the shipped texts, and the web pages. The
// program carries the daemon's resources, as topowatcherd does.
#include "UAboutBoxInfo.h"

#include <string>

#include "FakeWebStream.h"
#include "XMemory.h"
#include "XPlatform.h"
#include "support/StreamText.h"

namespace {

using tqtest::P;

std::string Filled(const std::string& form) {
    return tqtest::Printed([&](CStream* s) {
        FormFillPtr(form.data(), SInt32(form.size()), s, UAboutBoxInfo::cAboutFiller,
                    UAboutBoxInfo::cAboutFillerCount, nullptr, nullptr);
    });
}

std::string TakeText(Handle h) {
    std::string text(*h, size_t(XGetHandleSize(h)));
    XDisposeHandle(h);
    return text;
}

struct AboutTest : testing::Test {
    void SetUp() override { itsWeb = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream); }
    void TearDown() override {
        CObject::ForgetCObject(&itsWeb);
        UAboutBoxInfo::SetMachineStatsPrinter(nullptr);
    }
    tqtest::FakeWebStream* itsWeb = nullptr;
};

TEST_F(AboutTest, EveryKeyIsFilledWhateverItsCaseAndArgument) {
    const std::string zlib = tqtest::OracleLine("python3 -c 'import zlib; print(zlib.ZLIB_RUNTIME_VERSION)'");
    // The date the build took from the sources, as date(1) writes it:
    // three-letter month, day without padding, year.
    const std::string date = tqtest::OracleLine("LC_ALL=C date -u -d @" TQ_SOURCE_EPOCH " '+%b %-d %Y'");
    Str255 version, target, number;
    XGetApplicationVersionStr(version);
    XGetBuildTarget(target);
    XGetBuildNumber(number);
    ASSERT_EQ(P(version), "1.0");  // the shipped 'vers' resource

    EXPECT_EQ(Filled("v=${_version:ignored} z=${_ZLIBVERSION} d=${_CompileDate} t=${_COMPILETIME} "
                     "m=${_MWERKS} b=${_BUILDTARGET}/${_BUILDNUMBER}"),
              "v=1.0 z=" + zlib + " d=" + date + " t=(Release time is deprecated.) "
              "m=(Compiler Version is deprecated.) b=" + P(target) + "/" + P(number));
    // A key not in the table is left to the template engine.
    EXPECT_EQ(Filled("${_VERSIONS} ${}"), "(NOT_FOUND: _VERSIONS) (NOT_FOUND: )");
}

TEST_F(AboutTest, TheShippedTextsFillCompletely) {
    for (SInt16 number : {SInt16(UAboutBoxInfo::kAboutText), SInt16(UAboutBoxInfo::kDaemonCreditsText)}) {
        std::string text = TakeText(UAboutBoxInfo::GetAboutBoxText(number));
        EXPECT_EQ(text.find("${"), std::string::npos) << number;
        EXPECT_EQ(text.find("NOT_FOUND"), std::string::npos) << number;
        EXPECT_NE(text.find("1.0"), std::string::npos) << number;
        EXPECT_EQ(text.find('\n'), std::string::npos) << number;  // lines end with carriage returns
    }
}

TEST_F(AboutTest, AMissingTextThrowsAndMakesNoBlock) {
    // A leaked block would fail the run under the leak checker.
    for (SInt16 number : {SInt16(799), SInt16(UAboutBoxInfo::kCreditsText)}) {
        try {
            Handle h = UAboutBoxInfo::GetAboutBoxText(number);
            XDisposeHandle(h);
            ADD_FAILURE() << number << " was found";
        } catch (const XPlatform_Exception& e) {
            EXPECT_EQ(e.code, -192);
        }
    }
}

TEST_F(AboutTest, TheWebPagesInsertTheirTextsAsMarkedText) {
    UAboutBoxInfo::DoHTMLMethod_About(itsWeb);
    std::string about = itsWeb->Body();
    EXPECT_EQ(about.rfind("<pre>", 0), 0u) << about;
    EXPECT_NE(about.find("About Topowatcher"), std::string::npos) << about;
    EXPECT_EQ(about.find("\xB2"), std::string::npos) << about;  // the markup became HTML
    EXPECT_EQ(about.find("${"), std::string::npos) << about;
}

TEST_F(AboutTest, TheStatsPageWritesWhatTheProgramInstalled) {
    UAboutBoxInfo::DoHTMLMethod_Stats(itsWeb);
    EXPECT_EQ(itsWeb->Body(), "<pre></pre>");

    CObject::ForgetCObject(&itsWeb);
    itsWeb = New<tqtest::FakeWebStream>(&tqtest::FakeWebStream::IFakeWebStream);
    EXPECT_EQ(UAboutBoxInfo::SetMachineStatsPrinter([](CStream* s) { s->Printf("Running Time: %ld\r", 42); }), nullptr);
    UAboutBoxInfo::DoHTMLMethod_Stats(itsWeb);
    EXPECT_NE(itsWeb->Body().find("Running Time: 42"), std::string::npos) << itsWeb->Body();
}

}  // namespace
