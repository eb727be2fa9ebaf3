// A form built from its stored description: components by class and name, owned by the form and
// parented as listed, values through the registered properties, then Loaded and OnCreate; and
// descriptions that are wrong in one place.
#include "TestSupport.hpp"
#include "UiTestSupport.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/scene/Light.hpp"
#include "platform/ui/Form.hpp"
#include "platform/ui/FormDescription.hpp"
#include "platform/ui/WindowSystem.hpp"

namespace velodra::test {
namespace {

// A control that remembers whether it was still loading when its properties were set.
class TLoadingProbe : public TControl {
    VELODRA_CLASS(TLoadingProbe, TControl)
public:
    using TControl::TControl;
    // The setter records whether csLoading was set at that moment, which shows the description
    // applies values while the component is still loading.
    static void RegisterProperties(TPropertyRegistrar<TLoadingProbe>& R) {
        R.Add("Label", [](const TLoadingProbe& p) { return p.Label; },
              [](TLoadingProbe& p, const std::string& v) {
                  p.Label = v;
                  p.SetWhileLoading = p.ComponentState().Contains(TComponentStateFlag::csLoading);
              });
    }
    // The OnCreate handler reads this count to check that OnCreate came after Loaded.
    void Loaded() override {
        TControl::Loaded();
        ++LoadedCalls;
    }
    std::string Label;
    bool SetWhileLoading = false;
    int LoadedCalls = 0;
};

} // namespace

// Lets a description name "TLoadingProbe" as the Class of a child.
VELODRA_IMPLEMENT_CLASS(TLoadingProbe, "Test.Forms")

namespace {

class FormDescription : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Headless mode is switched on before the form is built.
        TWindowSystem::SetHeadless(true);
        Form = std::make_unique<TForm>(nullptr, true);
    }
    // Only "FormCreate" resolves to a handler. Any other name yields an empty event, and the
    // "Missing" case below expects exactly that to be reported.
    TFormHandlerLookup Handlers() {
        return [this](const std::string& AName) -> TNotifyEvent {
            if (AName != "FormCreate") return {};
            return [this](TObject* ASender) {
                // Records the sender and whether the probe had been loaded exactly once when
                // OnCreate fired.
                CreatedWith = ASender;
                ProbeLoadedAtCreate = Probe() && Probe()->LoadedCalls == 1;
            };
        };
    }
    // Null if the form owns no component of that name, or if it is not a TLoadingProbe.
    TLoadingProbe* Probe() const { return dynamic_cast<TLoadingProbe*>(Form->FindComponent("Probe1")); }

    std::unique_ptr<TForm> Form;
    TObject* CreatedWith = nullptr;
    bool ProbeLoadedAtCreate = false;
};

TEST_F(FormDescription, BuildsTheComponentsSetsTheirValuesThenLoadsThemAndCreatesTheForm) {
    LoadFormDescription(*Form, R"({
        "Name": "Form1",
        "Properties": { "Caption": "Form1", "ClientWidth": 320, "ClientHeight": 200, "Fill": "#FF102030" },
        "Events": { "OnCreate": "FormCreate" },
        "Children": [ { "Class": "TLoadingProbe", "Name": "Probe1",
                        "Properties": { "Align": "Client", "Label": "hello" },
                        "Children": [ { "Class": "TLight", "Name": "Light1",
                                        "Properties": { "LightType": "Spot", "Color": "#FF00FF00",
                                                        "SpotCutOff": 30, "Position": { "Z": -5, "Y": 2.5 } } } ] } ]
    })", Handlers());
    EXPECT_EQ(Form->Name(), "Form1");
    EXPECT_EQ(Form->Caption(), "Form1");
    EXPECT_EQ(Form->ClientWidth(), 320);
    // "#FF102030" is read as AARRGGBB into 0xFF102030. The light's Position gives only Z and Y, so
    // X keeps 0.
    EXPECT_EQ(Form->Fill(), 0xFF102030u);
    TLoadingProbe* probe = Probe();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Owner(), Form.get());
    EXPECT_EQ(probe->Parent(), Form.get());
    EXPECT_EQ(probe->Align(), TAlignLayout::Client);
    // Client alignment gives the probe the form's 320-pixel client width.
    EXPECT_EQ(probe->Width(), 320.0f) << "aligned to the form's client area";
    EXPECT_EQ(probe->Label, "hello");
    // The value was set during loading, and csLoading is cleared once loading is done.
    EXPECT_TRUE(probe->SetWhileLoading);
    EXPECT_FALSE(probe->ComponentState().Contains(TComponentStateFlag::csLoading));
    auto* light = dynamic_cast<TLight*>(Form->FindComponent("Light1"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->Parent(), probe);
    EXPECT_EQ(light->LightType(), TLightType::Spot);
    EXPECT_EQ(light->Color(), 0xFF00FF00u);
    EXPECT_EQ(light->SpotCutOff(), 30.0f);
    EXPECT_EQ(light->Position().Point(), (TPoint3D{0, 2.5f, -5}));
    EXPECT_EQ(CreatedWith, Form.get());
    EXPECT_TRUE(ProbeLoadedAtCreate) << "OnCreate comes after every component is loaded";
}

// Each case is wrong in one place. The message names the place as Name.Property, or leaves it
// empty when there is no name, and then says what was wrong.
TEST_F(FormDescription, AWrongPlaceIsNamedWithWhatIsWrong) {
    const struct {
        const char* Description;
        const char* Message;
    } cases[] = {
        {R"({"Children": [{"Class": "TNoSuchThing", "Name": "X1"}]})", "form description: X1: unknown class TNoSuchThing"},
        {R"({"Children": [{"Class": "TLight", "Name": "L1", "Properties": {"Brightness": 3}}]})",
         "form description: L1.Brightness: TLight has no property of that name"},
        {R"({"Children": [{"Class": "TLight", "Name": "L1", "Properties": {"LightType": "Sun"}}]})",
         "form description: L1.LightType: one of Directional, Point, Spot was expected"},
        {R"({"Children": [{"Class": "TLight", "Name": "L1", "Properties": {"SpotCutOff": "wide"}}]})",
         "form description: L1.SpotCutOff: a number was expected, not string"},
        {R"({"Children": [{"Class": "TLight", "Name": "L1", "Properties": {"Color": "green"}}]})",
         "form description: L1.Color: a colour \"#AARRGGBB\" was expected"},
        {R"({"Events": {"OnCreate": "Missing"}})", "form description: .OnCreate: the program has no handler \"Missing\""},
        {R"({"Children": [{"Class": "TLight"}]})", "form description: : a child needs a \"Class\" and a \"Name\""},
        {R"([1, 2])", "form description: : the description must be an object"},
    };
    for (const auto& c : cases) {
        // A fresh form for each case, so an earlier failure leaves nothing behind.
        TForm form(nullptr, true);
        EXPECT_EQ(MessageOf([&] { LoadFormDescription(form, c.Description, Handlers()); }), c.Message)
            << c.Description;
    }
}

} // namespace
} // namespace velodra::test
