// The demonstration captured headless on a clock that moves only when told: the same time gives the
// same frame, frames move with the animation, the GIF holds every frame, and a long run neither
// raises GL errors nor keeps growing its heap.
#include "FramePixels.hpp"
#include "GifWriter.hpp"
#include "MainForm.hpp"
#include "ModelCapture.hpp"

#include "context/GLCommon.hpp"
#include "platform/image/Bitmap.hpp"
#include "scene/Model.hpp"
#include "viewport/Viewport.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <malloc.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELODRA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELODRA_ASAN 1
#endif
#ifdef VELODRA_ASAN
// The sanitizer runtime's count of live heap bytes (its header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace velodra {
namespace {

// Bytes the program holds on its heap now (what the sanitizer's quarantine keeps does not count).
std::size_t HeapInUse() {
#ifdef VELODRA_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

using test::Pixels;

TEST(GLCapture, TheSameTimeGivesTheSameFrameAndTheAnimationMovesIt) {
    std::vector<TAlphaColor> first, again, later;
    {
        TModelCapture capture(160, 120);
        ASSERT_NE(capture.Form().FModel, nullptr);
        first = Pixels(capture.RenderAt(0.5));
        later = Pixels(capture.RenderAt(1.5));
    }
    {
        TModelCapture capture(160, 120);
        capture.RenderAt(0.25); // a different way to the same time
        again = Pixels(capture.RenderAt(0.5));
    }
    EXPECT_EQ(first, again);
    EXPECT_NE(first, later);
}

TEST(GLCapture, TheGifHoldsEveryFrameInALoop) {
    const std::string file = (std::filesystem::temp_directory_path() / ("velodra-capture-" + std::to_string(::getpid()) + ".gif")).string();
    {
        TModelCapture capture(96, 72);
        TGifWriter gif(file, 96, 72, 3);
        for (int i = 0; i < 4; ++i) gif.AddFrame(capture.RenderAt(i / 30.0));
        gif.Close();
    }
    int error = 0;
    GifFileType* read = DGifOpenFileName(file.c_str(), &error);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(DGifSlurp(read), GIF_OK);
    EXPECT_EQ(read->ImageCount, 4);
    EXPECT_EQ(read->SWidth, 96);
    DGifCloseFile(read, &error);
    std::filesystem::remove(file);
}

TEST(GLCapture, TwoThousandFramesRaiseNoGLErrorAndTheHeapStopsGrowing) {
    TModelCapture capture(96, 72);
    std::size_t afterWarmUp = 0;
    for (int i = 0; i < 2000; ++i) {
        capture.RenderAt(i / 60.0);
        if (i == 200) afterWarmUp = HeapInUse();
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "frame " << i;
        ASSERT_FALSE(capture.Form().VelodraViewport1->IsControlFailed(capture.Form().FModel)) << "frame " << i;
    }
    // 1800 frames later the heap holds what it held then, give or take what a frame's caches keep.
    EXPECT_LT(HeapInUse(), afterWarmUp + 2 * 1024 * 1024);
}

} // namespace
} // namespace velodra
