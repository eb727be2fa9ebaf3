/*
 * Turns command-line background text into a TViewBackground and builds the three kinds of
 * TModelView, each holding a Build callable that the form runs when it is created. OfFile puts off
 * reading the file until that call, while OfDefinition holds a definition already read and hands
 * it out to the first call only. ReadModelFile is the shared reader: any failure leaves as an
 * Exception whose message starts with the file's name.
 */
#include "ModelView.hpp"

#include "UserModelBuilder.hpp"

#include "defs/ModelDef.hpp"
#include "formats/vdm/Loader.hpp"
#include "platform/core/Exceptions.hpp"

#include <cctype>
#include <filesystem>

namespace velodra {

// The two words are matched exactly first; any other text must be '#' and six hex digits. For
// "#FF8000" the pairs give 255, 128 and 0, so the channels are 1.0, about 0.502 and 0.0, with
// alpha always 1.
std::optional<TViewBackground> TViewBackground::Parse(const std::string& AText) {
    TViewBackground background;
    if (AText == "sky") {
        background.Sky = true;
        return background;
    }
    if (AText == "white") {
        background.Colour = TAlphaColorF(1.0f, 1.0f, 1.0f, 1.0f);
        return background;
    }
    if (AText.size() != 7 || AText[0] != '#') return std::nullopt;
    float channels[3];
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (char c : AText.substr(1 + 2 * i, 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
            // isxdigit was checked just above, so the character is 0-9 or, after tolower, a-f, and
            // each step is value * 16 + digit.
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    background.Colour = TAlphaColorF(channels[0], channels[1], channels[2], 1.0f);
    return background;
}

TModelView TModelView::Demonstration() {
    TModelView view;
    view.Build = [] { return TUserModelBuilder::Build(); };
    view.ShowJoints = true;
    return view;
}

TModelView TModelView::OfFile(const std::string& AFileName) {
    TModelView view;
    view.Title = std::filesystem::path(AFileName).filename().string();
    view.Build = [AFileName] { return ReadModelFile(AFileName); };
    view.Source = AFileName;
    view.Framed = true;
    // A default TViewBackground rather than nothing, so the description's sky is replaced by
    // mid-grey.
    view.Background = TViewBackground();
    return view;
}

TModelView TModelView::OfDefinition(const std::string& AFileName, std::unique_ptr<TModelDef> ADefinition) {
    TModelView view;
    view.Title = std::filesystem::path(AFileName).filename().string();
    view.Source = AFileName;
    // std::function wants a copyable callable: the definition waits in a shared slot and goes to
    // the first call.
    auto slot = std::make_shared<std::unique_ptr<TModelDef>>(std::move(ADefinition));
    view.Build = [slot] {
        if (!*slot) throw Exception("the model definition was handed out already");
        return std::move(*slot);
    };
    view.Framed = true;
    view.Background = TViewBackground();
    return view;
}

std::string ModelFileErrorPrefix(const std::string& AFileName) { return "cannot load \"" + AFileName + "\": "; }

std::unique_ptr<TModelDef> ReadModelFile(const std::string& AFileName) {
    try {
        std::unique_ptr<TModelDef> definition = TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, AFileName);
        if (!definition) throw Exception("the loader returned no model");
        return definition;
    } catch (Exception& e) {
        // The bare throw rethrows the same object, so its type is kept along with the prefixed
        // message.
        e.PrefixMessage(ModelFileErrorPrefix(AFileName));
        throw;
    } catch (const std::exception& e) {
        // Not one of ours (the standard library's): its text goes into one of ours with the name.
        throw Exception(ModelFileErrorPrefix(AFileName) + e.what());
    }
}

} // namespace velodra
