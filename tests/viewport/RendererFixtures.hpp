#pragma once
// A viewport for renderers in tests: a component the renderer and its internal passes find as their
// viewport, with the renderer under test as main and current renderer.
#include "PassFixtures.hpp"
#include "context/GLTestSupport.hpp"

#include "viewport/CompositeRenderer.hpp"
#include "viewport/RenderPassController.hpp"

#include <vector>

namespace velodra::test {

// The renderer under test is the viewport's main and current renderer; registering a pass does
// not update the others (the renderer registers its internal passes itself).
class TRendererViewport : public TFixtureViewport {
public:
    TRendererViewport(int AWidth, int AHeight) : TFixtureViewport(AWidth, AHeight, false) {}

    // Makes ARenderer the one the frame runs on.
    void Host(IRenderPassRenderer* ARenderer) { MainRenderer = Current = ARenderer; }
};

} // namespace velodra::test
