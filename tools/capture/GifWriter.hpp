#pragma once
// An animated GIF of frames of one size, each with its own palette, played in a loop.
#include <string>

namespace velodra {

class TBitmap;

class TGifWriter {
public:
    // ADelayCentiseconds: how long each frame shows.
    TGifWriter(std::string AFileName, int AWidth, int AHeight, int ADelayCentiseconds);
    ~TGifWriter();
    TGifWriter(const TGifWriter&) = delete;
    TGifWriter& operator=(const TGifWriter&) = delete;

    // Quantises the frame to 256 colours and appends it; a frame of another size raises.
    void AddFrame(const TBitmap& AFrame);
    // Writes the file; raises with the reason when it cannot.
    void Close();

private:
    struct TState;
    TState* FState;
};

} // namespace velodra
