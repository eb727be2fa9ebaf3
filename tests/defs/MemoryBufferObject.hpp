#pragma once
// Test support for GPU buffers: a buffer-object class that keeps uploads in memory, standing in for
// the graphics backend, and a fixture that makes the test thread the main thread.
#include "platform/gfx/BufferObject.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/sys/MainThread.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace velodra::test {

class TMemoryBufferObject : public TBufferObject {
public:
    using TBufferObject::TBufferObject;
    std::size_t Bind() override {
        if (FBinded) throw Exception("failed to bind - buffer object already bound");
        FBinded = true;
        return FSize;
    }
    void Unbind() override {
        if (!FBinded) throw Exception("failed to unbind - buffer object not bound");
        FBinded = false;
    }
    void Push(const void* AData, std::size_t ASize) override {
        const auto* bytes = static_cast<const std::uint8_t*>(AData);
        Data.assign(bytes, bytes + ASize);
        FSize = ASize;
    }
    void Clear() override { Data.clear(); }
    std::vector<std::uint8_t> Data;
};

// The test thread is the main thread; GPU buffers are kept in memory.
struct MainThreadFixture : ::testing::Test {
    void SetUp() override {
        TMainThread::SetId(std::this_thread::get_id());
        TMainThread::CheckSynchronize();
        SetBufferObjectClass([](TBufferUsage usage, TBufferBindingTarget target, void* context) {
            return std::make_unique<TMemoryBufferObject>(usage, target, context);
        });
    }
    void TearDown() override {
        TMainThread::CheckSynchronize();
        SetBufferObjectClass(nullptr);
    }
};

} // namespace velodra::test
