#pragma once
// TCanvas: a form's 2D surface. Drawing happens inside a scene (BeginScene/EndScene, nestable);
// a scene holds the process-wide canvas lock, so that contexts and canvases draw one frame at a time.
// When the outermost scene ends, the canvas presents what was drawn. Bitmaps are top-down rows;
// textures are rendered images whose first GL row is the bottom of the picture. Both are stretched
// from a source rectangle (in their pixels) over a destination rectangle (canvas pixels) with an
// opacity. Text is drawn in the fixed font of TextLayout.hpp.
#include "platform/math/Colors.hpp"
#include "platform/math/RectF.hpp"
#include "platform/ui/TextLayout.hpp"

#include <string_view>

namespace velodra {

class TBitmap;
class TTexture;

class TCanvas {
public:
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    virtual void SetSize(int AWidth, int AHeight);

    // False (and no scene) while the canvas has no pixels.
    bool BeginScene();
    // Exception when no scene is open.
    void EndScene();
    bool InScene() const { return FSceneCount > 0; }
    int SceneCount() const { return FSceneCount; }
    int PresentCount() const { return FPresentCount; }

    // Finishes pending drawing before somebody else draws (a 3D context inside the scene).
    virtual void Flush() {}
    // Exception outside a scene (they name the call).
    void Clear(TAlphaColor AColor);
    void DrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity);
    void DrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity);
    // AText in AColor blended with AOpacity, its top left at the first whole pixel of ARect and clipped
    // to the pixels wholly inside ARect. Exception for a rectangle that is not finite.
    void FillText(const TRectF& ARect, std::string_view AText, TAlphaColor AColor, float AOpacity);
    // The size FillText's text takes, for a box behind it.
    TTextExtent TextExtent(std::string_view AText) const { return velodra::TextExtent(AText); }

protected:
    TCanvas(int AWidth, int AHeight);

    virtual void DoClear(TAlphaColor AColor) = 0;
    virtual void DoDrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) = 0;
    virtual void DoDrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) = 0;
    virtual void DoPresent() = 0;

private:
    void CheckInScene(const char* ACall) const;

    int FWidth = 0;
    int FHeight = 0;
    int FSceneCount = 0;
    int FPresentCount = 0;
};

} // namespace velodra
