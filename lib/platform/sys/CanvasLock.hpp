#pragma once
// The process-wide canvas lock. Scene rendering of every context and the painting of canvases take
// it, so that one frame is drawn at a time; it is re-entrant because a scene may open inside another.
#include <mutex>

namespace velodra {

class TCanvasLock {
public:
    static void Lock() { Mutex().lock(); }
    static void Unlock() { Mutex().unlock(); }
    static bool TryLock() { return Mutex().try_lock(); }

private:
    static std::recursive_mutex& Mutex() {
        static std::recursive_mutex m;
        return m;
    }
};

} // namespace velodra
