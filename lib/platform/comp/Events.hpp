#pragma once
// Event types shared by the framework's classes.
#include <functional>

namespace velodra {

class TObject;

// A plain "something changed" event; ASender is the object that raised it.
using TNotifyEvent = std::function<void(TObject* ASender)>;

} // namespace velodra
