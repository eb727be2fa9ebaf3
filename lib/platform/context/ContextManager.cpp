/*
 * Keeps one process-wide registry of context classes and sends class-level work to its default
 * class. RegisterContext and UnregisterContext change the list under the registry mutex and then
 * recompute the default. The default is published in an atomic, so lookups on every texture or
 * shader call read it without locking. Creating a context throws when no class is registered.
 * Shader and texture operations do nothing in that case, and texture bitmaps fall back to a plain
 * TTextureBitmap.
 */
#include "platform/context/ContextManager.hpp"

#include "platform/context/Context3D.hpp"
#include "platform/context/TextureBitmap.hpp"
#include "platform/core/Exceptions.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace velodra {

namespace {

struct TRegistration {
    const TContextClass* Class;
    bool Default;
};

struct TRegistry {
    std::mutex Lock;
    std::vector<TRegistration> Classes;
    // The default class, kept up to date under Lock and read without it: capability queries and
    // texture work ask for it on every call.
    std::atomic<const TContextClass*> Default{nullptr};

    // Runs with Lock held. A flagged registration wins over list position. For example,
    // registering A without the flag and then B with it makes B the default; unregistering B falls
    // back to A at the front.
    void UpdateDefault() {
        const TContextClass* chosen = Classes.empty() ? nullptr : Classes.front().Class;
        for (const auto& reg : Classes)
            if (reg.Default) {
                chosen = reg.Class;
                break;
            }
        // This release store pairs with the acquire load in DefaultContextClass, so a lock-free
        // reader sees the pointer only after it is stored.
        Default.store(chosen, std::memory_order_release);
    }
};

TRegistry& Registry() {
    // As a function-local static, the registry is built on first use, so registrations made during
    // other static initialisation find it ready.
    static TRegistry r;
    return r;
}

const TContextClass& RequireDefault() {
    const TContextClass* c = TContextManager::DefaultContextClass();
    if (!c) throw Exception("no 3D context class is registered");
    return *c;
}

} // namespace

std::unique_ptr<TTextureBitmap> TContextClass::CreateTextureBitmap() const { return std::make_unique<TTextureBitmap>(); }

void TContextManager::RegisterContext(const TContextClass& AClass, bool ADefault) {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    for (const auto& reg : r.Classes)
        if (reg.Class == &AClass) return;
    r.Classes.push_back({&AClass, ADefault});
    r.UpdateDefault();
}

void TContextManager::UnregisterContext(const TContextClass& AClass) {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    // Removing a class that was never registered leaves the list unchanged; the default is still
    // recomputed.
    std::erase_if(r.Classes, [&](const TRegistration& reg) { return reg.Class == &AClass; });
    r.UpdateDefault();
}

bool TContextManager::IsRegistered(const TContextClass& AClass) {
    auto& r = Registry();
    std::lock_guard lock(r.Lock);
    return std::any_of(r.Classes.begin(), r.Classes.end(), [&](const TRegistration& reg) { return reg.Class == &AClass; });
}

const TContextClass* TContextManager::DefaultContextClass() {
    return Registry().Default.load(std::memory_order_acquire);
}

std::unique_ptr<TContext3D> TContextManager::CreateContextFromWindow(TWindowHandle AParent, int AWidth, int AHeight,
                                                                     TMultisample AMultisample, bool ADepthStencil) {
    return RequireDefault().CreateFromWindow(AParent, AWidth, AHeight, AMultisample, ADepthStencil);
}

std::unique_ptr<TContext3D> TContextManager::CreateContextFromTexture(TTexture* ATexture, TMultisample AMultisample,
                                                                      bool ADepthStencil) {
    return RequireDefault().CreateFromTexture(ATexture, AMultisample, ADepthStencil);
}

void TContextManager::InitializeShader(TContextShader& AShader) {
    if (const auto* c = DefaultContextClass()) c->DoInitializeShader(AShader);
}

void TContextManager::FinalizeShader(TContextShader& AShader) {
    if (const auto* c = DefaultContextClass()) c->DoFinalizeShader(AShader);
}

void TContextManager::InitializeTexture(TTexture& ATexture) {
    if (const auto* c = DefaultContextClass()) c->DoInitializeTexture(ATexture);
}

void TContextManager::FinalizeTexture(TTexture& ATexture) {
    if (const auto* c = DefaultContextClass()) c->DoFinalizeTexture(ATexture);
}

void TContextManager::UpdateTexture(TTexture& ATexture, const void* ABits, int APitch) {
    if (const auto* c = DefaultContextClass()) c->DoUpdateTexture(ATexture, ABits, APitch);
}

std::unique_ptr<TTextureBitmap> TContextManager::CreateTextureBitmap() {
    const TContextClass* c = DefaultContextClass();
    // Without a registered class, decoded images stay plain CPU bitmaps.
    return c ? c->CreateTextureBitmap() : std::make_unique<TTextureBitmap>();
}

} // namespace velodra
