#include "engine/render/gpu_resources.h"
#include "platform/rendering.h"

Sprite::~Sprite() {
    GpuResources::ReleaseTexture(_deviceHandle, _deviceGeneration);
}
