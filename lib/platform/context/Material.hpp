#pragma once
// Materials: what a draw call is shaded with. The context applies a material before the draw and
// resets it afterwards. TCustomMaterial binds a registered vertex and pixel shader pair. A material
// made by a material source (MaterialSource.hpp) reports its changes to that source, which tells the
// meshes that draw with it.
#include "platform/comp/Object.hpp"

#include <string>
#include <string_view>

namespace velodra {

class TContext3D;
class TContextShader;
class TMaterialSource;

class TMaterial : public TObject {
    VELODRA_CLASS(TMaterial, TObject)
public:
    TMaterial() = default;

    // Binds the material, then fills the standard matrices it names with the context's current ones.
    void Apply(TContext3D& AContext);
    void Reset(TContext3D& AContext) { DoReset(AContext); }

    // The shader variable a standard matrix ("ModelViewProjection", "ModelView",
    // "ModelViewInverseTranspose") goes to, or an empty text when the material does not name it.
    virtual std::string NamedMatrixVariable(std::string_view AMatrixName) const;

    // The source that owns the material; nullptr for a material made on its own.
    TMaterialSource* Source() const { return FSource; }
    // Something that changes how the material draws has changed: runs the change hook.
    void Change() { DoChange(); }

protected:
    virtual void DoApply(TContext3D&) {}
    virtual void DoReset(TContext3D&) {}
    // The change hook: subclasses rebuild what depends on their settings, then call the inherited
    // hook, which notifies the owning source.
    virtual void DoChange() { NotifyChanged(); }
    // Tells the owning source (and through it the source's users) that the material changed.
    void NotifyChanged();

private:
    friend class TMaterialSource;
    TMaterialSource* FSource = nullptr;
};

class TCustomMaterial : public TMaterial {
    VELODRA_CLASS(TCustomMaterial, TMaterial)
public:
    TCustomMaterial() = default;
    // The shaders are not owned.
    TCustomMaterial(TContextShader* AVertexShader, TContextShader* APixelShader)
        : FVertexShader(AVertexShader), FPixelShader(APixelShader) {}

    TContextShader* VertexShader() const { return FVertexShader; }
    TContextShader* PixelShader() const { return FPixelShader; }
    void SetShaders(TContextShader* AVertexShader, TContextShader* APixelShader) {
        FVertexShader = AVertexShader;
        FPixelShader = APixelShader;
    }

    // Standard matrices, by the variable name each goes to (empty: not used).
    std::string ModelViewProjectionName;
    std::string ModelViewName;
    std::string ModelViewInverseTransposeName;
    std::string NamedMatrixVariable(std::string_view AMatrixName) const override;

protected:
    void DoApply(TContext3D& AContext) override;

private:
    TContextShader* FVertexShader = nullptr;
    TContextShader* FPixelShader = nullptr;
};

} // namespace velodra
