// Loading an animation by file name: the Source setter of TVelodraAnimation.
#include "scene/Animation.hpp"

#include "defs/AnimationDefs.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"
#include "scene/AnimationManager.hpp"
#include "scene/Model.hpp"

#include <filesystem>
#include <memory>
#include <mutex>

namespace velodra {

namespace {

struct TReaderSlot {
    std::mutex Lock;
    TVelodraAnimation::TAnimationFileReader Reader;
};

TReaderSlot& ReaderSlot() {
    static TReaderSlot slot;
    return slot;
}

} // namespace

TVelodraAnimation::TAnimationFileReader TVelodraAnimation::SetAnimationFileReader(TAnimationFileReader AReader) {
    TReaderSlot& slot = ReaderSlot();
    std::lock_guard lock(slot.Lock);
    std::swap(slot.Reader, AReader);
    return AReader;
}

// Setting Source to V:
//  1. An animation that has a definition keeps it: "<WARNING> Existing TVelodraAnimation \"%s\"
//     cannot be replaced with \"%s\"".
//  2. The parent must be a model ("<WARNING> Owner of TVelodraAnimation \"%s\" not a
//     TVelodraModel"), 3. with an animation manager ("<WARNING> Missing AnimationManager in
//     TVelodraModel \"%s\""), 4. that does not hold V yet ("<WARNING> Animation \"%s\" already
//     exists in TVelodraModel").
//  5. Manager := the model's manager when unset.
//  6. The animation is registered under V. The file V next to the model definition's file is read
//     as an animation definition of the model and loaded; without a model definition that is
//     "<WARNING> TVelodraModel definition of animation \"%s\" not assigned", and any failure is
//     logged as "<ERROR> failed to auto-load TVelodraAnimation \"%s\" from \"%s\"" (V, the path).
void TVelodraAnimation::SetSource(const std::string& AValue) {
    if (FDef) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> Existing TVelodraAnimation \"%s\" cannot be replaced with \"%s\"", Source(), AValue));
        return;
    }
    auto* model = dynamic_cast<TVelodraModel*>(Parent());
    if (!model) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> Owner of TVelodraAnimation \"%s\" not a TVelodraModel", AValue));
        return;
    }
    TVelodraAnimationManager* manager = model->AnimationManager();
    if (!manager) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> Missing AnimationManager in TVelodraModel \"%s\"", AValue));
        return;
    }
    if (manager->GetAnimation(AValue)) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> Animation \"%s\" already exists in TVelodraModel", AValue));
        return;
    }
    if (!FManager) {
        FManager = manager;
        manager->FreeNotification(this);
    }
    FManager->AddAnimation(AValue, this);

    TModelDef* modelDef = model->ModelDef();
    if (!modelDef) {
        DebugLog(TLogLevel::Warning, Format("<WARNING> TVelodraModel definition of animation \"%s\" not assigned", AValue));
        return;
    }
    const std::string path = (std::filesystem::path(modelDef->Filename).parent_path() / AValue).string();
    try {
        TAnimationFileReader reader;
        {
            TReaderSlot& slot = ReaderSlot();
            std::lock_guard lock(slot.Lock);
            reader = slot.Reader;
        }
        if (!reader) throw Exception("no reader for animation files installed");
        std::unique_ptr<TAnimationDef> def(reader(*modelDef, path));
        if (!def) throw Exception("the file holds no animation");
        // The model definition owns what it plays.
        modelDef->AddAnimation(def.get());
        TAnimationDef* loaded = def.release();
        LoadFromAnimationDef(loaded);
    } catch (const std::exception& e) {
        DebugLog(TLogLevel::Error, Format("<ERROR> failed to auto-load TVelodraAnimation \"%s\" from \"%s\"", AValue, path));
        DebugLog(TLogLevel::Error, e.what());
    }
}

} // namespace velodra
