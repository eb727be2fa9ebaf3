#pragma once
// The glTF reader's configuration, the same in every unit that includes it: JSON through RapidJSON
// (the project's JSON library; its C allocator is safe to use on several threads at once), no image
// decoding or writing by the reader (images go through the engine's own codecs) and no reading of
// external image files (the importer opens them itself, so that a missing image is its error).
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_RAPIDJSON
#define TINYGLTF_USE_RAPIDJSON_CRTALLOCATOR
#define TINYGLTF_NO_INCLUDE_RAPIDJSON

#include <tiny_gltf.h>
