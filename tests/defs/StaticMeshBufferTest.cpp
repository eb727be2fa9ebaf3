// Static meshes ask the main thread for their GPU buffer (kept in memory by the test's buffer class).
#include "MemoryBufferObject.hpp"
#include "platform/gfx/MeshBufferObject.hpp"
#include "defs/DefTypes.hpp"
#include "platform/sys/MainThread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace velodra;

namespace {

using test::TMemoryBufferObject;

// Component casts a buffer part to the test's memory class so its bytes can be read; dynamic_cast
// gives null for a part of any other class. Fill adds one triangle, which is three vertices.
struct StaticMeshBuffer : test::MainThreadFixture {
    static const TMemoryBufferObject* Component(TMeshBufferObject* ABuffer, TMeshBufferComponent AIndex) {
        return dynamic_cast<const TMemoryBufferObject*>(ABuffer->GetComponent(AIndex));
    }
    static void Fill(TMeshDef& AMesh) {
        AMesh.AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    }
};

} // namespace

// SetIsStatic sets the flag at once but only queues the buffer creation, and CheckSynchronize runs
// that one request. The resulting buffer is its own StaticBuffer, its All part holds a byte copy
// of the vertex source, and clearing the flag drops the buffer again.
TEST_F(StaticMeshBuffer, CreationIsQueuedToTheMainThread) {
    TMeshDef mesh;
    Fill(mesh);
    mesh.SetIsStatic(true);
    EXPECT_TRUE(mesh.IsStatic());
    EXPECT_EQ(mesh.BufferObject(), nullptr) << "nothing happens before the main thread runs the request";
    EXPECT_EQ(TMainThread::CheckSynchronize(), 1u);
    TMeshBufferObject* buffer = mesh.BufferObject();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->StaticBuffer(), buffer);
    EXPECT_EQ(buffer->Kind(), TVelodraPrimitivesKind::Triangles);
    const auto* all = Component(buffer, TMeshBufferComponent::All);
    ASSERT_EQ(all->Data.size(), mesh.GetVertexSource()->Size());
    EXPECT_EQ(std::memcmp(all->Data.data(), mesh.GetVertexSource()->Buffer(), all->Data.size()), 0);
    EXPECT_EQ(Component(buffer, TMeshBufferComponent::Indices)->Target(), TBufferBindingTarget::ElementArray);
    EXPECT_FALSE(all->Binded()) << "unbound after the push";

    mesh.SetIsStatic(false);
    EXPECT_FALSE(mesh.IsStatic());
    EXPECT_EQ(mesh.BufferObject(), nullptr);
}

// The parent has no arrays of its own, so it stays dynamic, while the flag reaches its child,
// which does have arrays.
TEST_F(StaticMeshBuffer, AnEmptyMeshStaysDynamicAndSubMeshesFollow) {
    TMeshDef parent;
    auto* child = new TMeshDef(&parent);
    parent.AddMesh(child);
    Fill(*child);
    parent.SetIsStatic(true);
    EXPECT_FALSE(parent.IsStatic()) << "no arrays, no buffer";
    EXPECT_TRUE(child->IsStatic());
    TMainThread::CheckSynchronize();
    EXPECT_NE(child->BufferObject(), nullptr);
}

// The request is still counted as run after its mesh has been destroyed.
TEST_F(StaticMeshBuffer, ARequestForAFreedMeshDoesNothing) {
    auto mesh = std::make_unique<TMeshDef>();
    Fill(*mesh);
    mesh->SetIsStatic(true);
    mesh.reset();
    EXPECT_EQ(TMainThread::CheckSynchronize(), 1u); // runs and finds the mesh gone (ASan checks the rest)
}

TEST_F(StaticMeshBuffer, RequestsFromAWorkerThreadRunOnTheMainThread) {
    TMeshDef mesh;
    Fill(mesh);
    std::thread worker([&] { mesh.SetIsStatic(true); });
    worker.join();
    EXPECT_EQ(mesh.BufferObject(), nullptr);
    TMainThread::CheckSynchronize();
    EXPECT_NE(mesh.BufferObject(), nullptr);
}

// Here on the main thread, RefreshMeshBuffer pushes the data without waiting for the queue: the
// first four bytes of the All part are vertex 0's x, which is 5 after the edit. UpdateMeshBuffer
// instead drops the buffer and queues a new one, which keeps the Lines kind.
TEST_F(StaticMeshBuffer, RefreshAndUpdatePushTheCurrentData) {
    TMeshDef mesh;
    Fill(mesh);
    mesh.SetIsStatic(true);
    TMainThread::CheckSynchronize();
    mesh.GetVertexSource()->SetVertex(0, {5, 5, 5});
    mesh.RefreshMeshBuffer(false);
    float x = 0;
    std::memcpy(&x, Component(mesh.BufferObject(), TMeshBufferComponent::All)->Data.data(), 4);
    EXPECT_EQ(x, 5.0f);

    mesh.BufferObject()->SetKind(TVelodraPrimitivesKind::Lines);
    mesh.UpdateMeshBuffer();
    EXPECT_EQ(mesh.BufferObject(), nullptr);
    TMainThread::CheckSynchronize();
    ASSERT_NE(mesh.BufferObject(), nullptr);
    EXPECT_EQ(mesh.BufferObject()->Kind(), TVelodraPrimitivesKind::Lines) << "the kind is remembered";
}

// Linking makes the borrower share the owner's vertex and index sources and its All part, and
// counts the borrower as static. Adding a triangle copies the arrays first, so the borrower has 3
// + 3 = 6 vertices and the owner keeps 3.
TEST_F(StaticMeshBuffer, LinkedMeshesBorrowArraysAndShareTheBuffer) {
    TMeshDef owner;
    Fill(owner);
    owner.SetIsStatic(true);
    TMainThread::CheckSynchronize();

    auto borrower = std::make_unique<TMeshDef>();
    Fill(*borrower);
    borrower->LinkMeshBuffer(owner.BufferObject(), owner.GetVertexSource(), owner.GetIndexSource());
    EXPECT_TRUE(borrower->BuffersLinked());
    EXPECT_TRUE(borrower->IsStatic());
    EXPECT_EQ(borrower->GetVertexSource(), owner.GetVertexSource());
    EXPECT_EQ(borrower->BufferObject()->GetComponent(TMeshBufferComponent::All),
              owner.BufferObject()->GetComponent(TMeshBufferComponent::All));

    // Changing the shape of the borrower's data gives it arrays of its own.
    borrower->AddPolygon(std::vector<TPoint3D>{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    EXPECT_FALSE(borrower->BuffersLinked());
    EXPECT_NE(borrower->GetVertexSource(), owner.GetVertexSource());
    EXPECT_EQ(borrower->VertexCount(), 6);
    EXPECT_EQ(owner.VertexCount(), 3);

    borrower->LinkMeshBuffer(owner.BufferObject(), owner.GetVertexSource(), owner.GetIndexSource());
    borrower.reset(); // must not free the owner's arrays (ASan)
    EXPECT_EQ(owner.VertexCount(), 3);
    EXPECT_NE(owner.BufferObject()->GetComponent(TMeshBufferComponent::All), nullptr);
}

// Pushing a vertex buffer into the Indices part throws. Once no component class is set, a new
// buffer cannot create any part.
TEST_F(StaticMeshBuffer, MeshBufferObjectErrors) {
    TMeshBufferObject buffer;
    TVertexBuffer vertices(TVertexFormats{TVertexFormat::Vertex}, 2);
    EXPECT_THROW(buffer.PushData(TMeshBufferComponent::Indices, vertices), Exception);
    SetBufferObjectClass(nullptr);
    TMeshBufferObject orphan;
    EXPECT_THROW(orphan.GetComponent(TMeshBufferComponent::All), Exception);
}

// A loader thread that goes on growing the mesh while the main thread runs the queued upload: the
// upload works on the geometry of its request, never on arrays being reallocated under it (ASan
// reports the use after free that a shared array would give).
TEST_F(StaticMeshBuffer, TheQueuedUploadIsNotDisturbedByEditsOnTheLoaderThread) {
    // The loader records the byte size at the moment of the request, then adds 200 triangles while
    // the main thread keeps running queued work until the loader is done.
    TMeshDef mesh;
    Fill(mesh);
    // requested keeps the main thread from synchronising before the request exists; done ends its
    // loop.
    std::atomic<bool> requested{false};
    std::atomic<bool> done{false};
    std::thread loader([&] {
        mesh.SetIsStatic(true);
        const std::size_t requestedBytes = mesh.GetVertexSource()->Size();
        requested = true;
        for (int i = 0; i < 200; ++i) Fill(mesh); // reallocates the vertex and index arrays many times
        EXPECT_GT(mesh.GetVertexSource()->Size(), requestedBytes);
        done = true;
    });
    while (!requested) std::this_thread::yield();
    while (!done) TMainThread::CheckSynchronize();
    loader.join();
    TMainThread::CheckSynchronize();
    TMeshBufferObject* buffer = mesh.BufferObject();
    ASSERT_NE(buffer, nullptr);
    // 3 × VertexSize is the single triangle present when SetIsStatic was called, not the 201
    // triangles present at the end.
    EXPECT_EQ(Component(buffer, TMeshBufferComponent::All)->Data.size(), 3 * mesh.GetVertexSource()->VertexSize())
        << "the buffer holds the triangle of the request";
}
