#include "platform/ui/Canvas.hpp"

#include "platform/context/Texture.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/sys/CanvasLock.hpp"

#include <algorithm>

namespace velodra {

TCanvas::TCanvas(int AWidth, int AHeight) : FWidth(std::max(AWidth, 0)), FHeight(std::max(AHeight, 0)) {}

TCanvas::~TCanvas() {
    // A scene left open by a failed paint must not keep the process-wide lock.
    for (; FSceneCount > 0; --FSceneCount) TCanvasLock::Unlock();
}

void TCanvas::SetSize(int AWidth, int AHeight) {
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
}

bool TCanvas::BeginScene() {
    if (FWidth <= 0 || FHeight <= 0) return false;
    TCanvasLock::Lock();
    ++FSceneCount;
    return true;
}

void TCanvas::EndScene() {
    if (FSceneCount == 0) throw Exception("TCanvas.EndScene: no scene is open (call BeginScene first)");
    // The lock is released even when presenting fails.
    struct TUnlock {
        ~TUnlock() { TCanvasLock::Unlock(); }
    } unlock;
    if (--FSceneCount == 0) {
        ++FPresentCount;
        DoPresent();
    }
}

void TCanvas::Clear(TAlphaColor AColor) {
    CheckInScene("Clear");
    DoClear(AColor);
}

void TCanvas::DrawBitmap(const TBitmap& ABitmap, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    CheckInScene("DrawBitmap");
    if (ASource.IsEmpty() || ADest.IsEmpty() || AOpacity <= 0.0f) return;
    DoDrawBitmap(ABitmap, ASource, ADest, std::min(AOpacity, 1.0f));
}

void TCanvas::DrawTexture(const TTexture& ATexture, const TRectF& ASource, const TRectF& ADest, float AOpacity) {
    CheckInScene("DrawTexture");
    if (ATexture.Handle() == 0 || ATexture.IsEmpty()) {
        throw Exception("TCanvas.DrawTexture: the texture has no GL texture (create it through a context first)");
    }
    if (ASource.IsEmpty() || ADest.IsEmpty() || AOpacity <= 0.0f) return;
    DoDrawTexture(ATexture, ASource, ADest, std::min(AOpacity, 1.0f));
}

void TCanvas::CheckInScene(const char* ACall) const {
    if (FSceneCount == 0) {
        throw Exception(Format("TCanvas.%s: drawing outside a scene (call BeginScene first)", ACall));
    }
}

} // namespace velodra
