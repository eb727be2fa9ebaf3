#pragma once
// Model loaders: the per-extension registry, the facade that picks a loader for a file, the record
// of the loader running on each thread, and the class-level operations that move assembled
// vertex-cache data into mesh definitions.
#include "defs/LoadOptions.hpp"
#include "platform/core/Exceptions.hpp"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TMeshDef;
class TModelDef;
class TVertexCache;

// No loader for a file's extension.
class EVelodraLoaderException : public Exception {
public:
    explicit EVelodraLoaderException(const std::string& message) : Exception(message) {}
};

class TVelodraLoader;

// The loader running on a thread and a copy of the options it was given.
struct TVelodraLoaderThreadInfo {
    TVelodraLoader* Loader = nullptr;
    TVelodraLoadOptions Options;
};

class TVelodraLoader {
public:
    virtual ~TVelodraLoader() = default;

    // Textures loaded while this loader runs are shrunk so that no side exceeds this (0: no limit);
    // load options that name their own limit win.
    int MaxTextureSize = 0;

    // Reads a model definition from AStream; the caller owns the result. Format loaders override it.
    virtual std::unique_ptr<TModelDef> LoadModelDefFromStream(std::istream& AStream, const TVelodraLoadOptions& AOptions);
    // Opens the options' source and reads it with LoadModelDefFromStream.
    std::unique_ptr<TModelDef> LoadModelDefFromFile(const TVelodraLoadOptions& AOptions);

    // Registry, keyed by lower-case extension with its dot. Registering replaces (and frees) the
    // previous loader of that extension. The registry starts with the package loader under ".vdm".
    static void RegisterLoader(const std::string& AExtension, std::unique_ptr<TVelodraLoader> ALoader);
    static void UnregisterLoader(const std::string& AExtension);
    // The extension is lower-cased first; nullptr when no loader is registered for it.
    static TVelodraLoader* GetLoaderByExtension(const std::string& AExtension);
    // The extensions loaders are registered for, lower-case with their dot, in alphabetical order.
    static std::vector<std::string> RegisteredExtensions();

    // Reads a definition with the loader the extension chooses (the options' Ext, else the path's).
    // Raises EVelodraLoaderException "model format not supported: <path> - the known extensions are
    // ..." when no loader is registered for it.
    static std::unique_ptr<TModelDef> LoadUndefinedModelDefFromStream(std::istream& AStream,
                                                                      const TVelodraLoadOptions& AOptions);
    static std::unique_ptr<TModelDef> LoadUndefinedModelDefFromStream(std::istream& AStream, void* APackage,
                                                                      const std::string& AExtension,
                                                                      const std::string& APath);
    static std::unique_ptr<TModelDef> LoadUndefinedModelDefFromFile(const TVelodraLoadOptions& AOptions);
    static std::unique_ptr<TModelDef> LoadUndefinedModelDefFromFile(void* APackage, const std::string& AFilename);

    // The loader reading on the calling thread. Loaders record themselves while they read; the
    // record is per thread, so loads on different threads do not disturb each other.
    static void SetCurrentThreadLoader(TVelodraLoader* ALoader, const TVelodraLoadOptions& AOptions);
    static void UnsetCurrentThreadLoader();
    static const TVelodraLoaderThreadInfo& GetCurrentLoaderThreadInfo();
    static TVelodraLoader* CurrentLoader() { return GetCurrentLoaderThreadInfo().Loader; }
    static void SetCurrentLoader(TVelodraLoader* ALoader) { SetCurrentThreadLoader(ALoader, TVelodraLoadOptions()); }

    // The definitions' own operations (defs/MeshFromVertexCache.hpp), reachable through the loader.
    static void LoadDefFromData(TMeshDef* ADef, TVertexCache* ACache);
    static void AutoCalculateVertexData(TMeshDef* ADef, TVertexCache* ACache);
};

// Records a loader as the calling thread's current loader for the lifetime of the scope.
class TCurrentLoaderScope {
public:
    TCurrentLoaderScope(TVelodraLoader* ALoader, const TVelodraLoadOptions& AOptions);
    ~TCurrentLoaderScope();
    TCurrentLoaderScope(const TCurrentLoaderScope&) = delete;
    TCurrentLoaderScope& operator=(const TCurrentLoaderScope&) = delete;

private:
    TVelodraLoaderThreadInfo FPrevious;
};

} // namespace velodra
