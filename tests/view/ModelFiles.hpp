#pragma once
// Model files written by the tests: one coloured rectangle far from the origin and much larger than
// the demonstration's model, so that only a camera framed on it shows it whole; optionally sliding
// sideways and back over an animation of its own length. It glows in its colour (emissive), so that
// what a frame shows of it does not hang on how it is lit.
#include "defs/AnimationDefs.hpp"
#include "defs/Interpolators.hpp"
#include "defs/MaterialDefs.hpp"
#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "formats/vdm/VdmExporter.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace velodra::test {

struct TRectangleModel {
    TPoint3D Centre{120.0f, -80.0f, 300.0f};
    float Width = 40.0f;
    float Height = 20.0f;
    TAlphaColorF Colour{0.0f, 1.0f, 0.0f, 1.0f};
    // 0: no animation. Otherwise it slides a fifth of its width along +X and back in this time.
    float SlideSeconds = 0.0f;

    std::unique_ptr<TModelDef> Build() const {
        auto model = std::make_unique<TModelDef>(nullptr, nullptr);
        model->Id = "Rectangle";
        auto* mesh = new TMeshDef(model.get());
        mesh->Id = "RectangleMesh";
        model->AddMesh(mesh);
        // Wound so that the side towards the default camera (at -Z) is the one drawn.
        const float x = Width / 2, y = Height / 2;
        mesh->AddPolygon(std::vector<TPoint3D>{Centre + TPoint3D(-x, -y, 0), Centre + TPoint3D(x, -y, 0),
                                               Centre + TPoint3D(x, y, 0), Centre + TPoint3D(-x, y, 0)});
        auto* material = new TMaterialDef(model.get(), "RectangleMaterial");
        material->Kind = TMaterialDefKind::mkLambert;
        material->Diffuse = Colour;
        material->Emissive = Colour;
        mesh->SetMaterialReference(material);
        if (SlideSeconds > 0) {
            auto* animation = new TAnimationDef(model.get());
            animation->Id = "Slide";
            model->AddAnimation(animation);
            auto* stage = new TAnimationStageDef(animation);
            stage->Id = "SlideStage";
            stage->SetReference(mesh);
            animation->AddStage(stage);
            auto* move = new TPoint3DInterpolatorDef(stage);
            move->Id = "SlideMove";
            move->Path = "Position.Point";
            move->Duration = SlideSeconds;
            move->Loop = true;
            stage->AddInterpolator(move);
            move->AddKey(0, {0, 0, 0});
            move->AddKey(0.5f, {Width / 5, 0, 0});
            move->AddKey(1, {0, 0, 0});
        }
        return model;
    }

    // Writes the model as a package file AName in AFolder; its path.
    std::string Write(const std::filesystem::path& AFolder, const std::string& AName) const {
        const std::string path = (AFolder / AName).string();
        std::unique_ptr<TModelDef> model = Build();
        TVelodraVDMExporter().SaveToFile(*model, path);
        return path;
    }
};

// A folder of its own under the system's temporary folder, removed with everything in it.
struct TScratchFolder {
    explicit TScratchFolder(const std::string& AName)
        : Path(std::filesystem::temp_directory_path() / (AName + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    ~TScratchFolder() {
        std::error_code ignored; // a folder that cannot go is left to the system's cleaning
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    std::filesystem::path Path;
};

} // namespace velodra::test
