#pragma once

namespace kelo::platform {

// Whether a GPU render node is there to draw with.
bool has_gpu();

// Without a GPU, tells the engine before it starts that it draws without GL compositing: it then
// leaves the GL driver unloaded in this process, and the page's process starts without waiting on it.
// Called before the toolkit starts; a choice the user made in the environment stands.
void choose_drawing_mode();

}  // namespace kelo::platform
