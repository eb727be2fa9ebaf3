#include "ModelView.hpp"

#include "UserModelBuilder.hpp"

#include "defs/ModelDef.hpp"
#include "formats/vdm/Loader.hpp"
#include "platform/core/Exceptions.hpp"

#include <filesystem>

namespace velodra {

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
    return view;
}

std::string ModelFileErrorPrefix(const std::string& AFileName) { return "cannot load \"" + AFileName + "\": "; }

std::unique_ptr<TModelDef> ReadModelFile(const std::string& AFileName) {
    try {
        std::unique_ptr<TModelDef> definition = TVelodraLoader::LoadUndefinedModelDefFromFile(nullptr, AFileName);
        if (!definition) throw Exception("the loader returned no model");
        return definition;
    } catch (Exception& e) {
        e.PrefixMessage(ModelFileErrorPrefix(AFileName));
        throw;
    } catch (const std::exception& e) {
        // Not one of ours (the standard library's): its text goes into one of ours with the name.
        throw Exception(ModelFileErrorPrefix(AFileName) + e.what());
    }
}

} // namespace velodra
