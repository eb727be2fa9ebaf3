#pragma once
// An animated GIF of frames of one size, each with its own palette, played in a loop.
#include <memory>
#include <string>

namespace velodra {

class TBitmap;

class TGifWriter {
public:
    // Starts the GIF in a temporary file beside AFileName (created like any file of the program,
    // with the permissions the umask leaves); only Close puts it in place, so a GIF that fails
    // leaves nothing behind. ADelayCentiseconds: how long each frame shows. Raises, naming the
    // file, when it cannot be created.
    TGifWriter(std::string AFileName, int AWidth, int AHeight, int ADelayCentiseconds);
    // Without Close, discards the temporary file.
    ~TGifWriter();
    TGifWriter(const TGifWriter&) = delete;
    TGifWriter& operator=(const TGifWriter&) = delete;

    // Quantises the frame to 256 colours and appends it; a frame of another size raises.
    void AddFrame(const TBitmap& AFrame);
    // Finishes the file and moves it to its name; raises with the file's name and the reason when it
    // cannot (the temporary file is removed, an older file of that name stays as it was).
    void Close();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace velodra
