#include "formats/vdm/Loader.hpp"

#include "defs/AssetsManager.hpp"
#include "defs/MeshFromVertexCache.hpp"
#include "defs/ModelDef.hpp"
#include "formats/vdm/LoaderRegistry.hpp"
#include "platform/core/Files.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/MappedFile.hpp"
#include "platform/core/MemoryStreamBuf.hpp"
#include "platform/core/Text.hpp"

#include <fstream>
#include <sstream>

namespace velodra {

namespace {

thread_local TVelodraLoaderThreadInfo CurrentThreadInfo;

// Records the thread's loader and hands its options, with the loader's texture-size limit unless the
// options name their own, to the definitions that read further files during the load.
void RecordThreadLoader(TVelodraLoaderThreadInfo AInfo) {
    TVelodraLoadOptions effective = AInfo.Options;
    if (effective.MaxTextureSize == 0 && AInfo.Loader) effective.MaxTextureSize = AInfo.Loader->MaxTextureSize;
    if (AInfo.Loader)
        SetCurrentThreadLoadOptions(effective);
    else
        ResetCurrentThreadLoadOptions();
    CurrentThreadInfo = std::move(AInfo);
}

} // namespace


std::unique_ptr<TModelDef> TVelodraLoader::LoadModelDefFromStream(std::istream& /*AStream*/,
                                                                   const TVelodraLoadOptions& AOptions) {
    throw EVelodraLoaderException(
        Format("this loader reads no model definitions: %s", AOptions.FileInfo.PathOrUID));
}

namespace {

// Runs ARead on the options' source: the file at PathOrUID, or an empty stream for an asset
// package (whose definition must come from the package). The stream is closed on every path.
template <typename TRead>
std::unique_ptr<TModelDef> ReadFromSource(const TVelodraLoadOptions& AOptions, const char* ACaller, TRead ARead) {
    switch (AOptions.FileInfo.Kind) {
    case TVelodraSourceKind::File: {
        // Mapped, the payload is decoded where it lies; what cannot be mapped is read as a stream.
        const TMappedFile mapped(AOptions.FileInfo.PathOrUID);
        if (mapped.Mapped()) {
            TMemoryStreamBuf bytes(mapped.Bytes());
            std::istream stream(&bytes);
            return ARead(stream);
        }
        std::ifstream file = OpenFileForReading(AOptions.FileInfo.PathOrUID);
        return ARead(file);
    }
    case TVelodraSourceKind::AssetPackage: {
        std::istringstream empty;
        return ARead(empty);
    }
    }
    throw Exception(Format("%s : open format not supported", ACaller));
}

} // namespace

std::unique_ptr<TModelDef> TVelodraLoader::LoadModelDefFromFile(const TVelodraLoadOptions& AOptions) {
    return ReadFromSource(AOptions, "TVelodraLoader.LoadModelDefFromFile",
                          [&](std::istream& AStream) { return LoadModelDefFromStream(AStream, AOptions); });
}

void TVelodraLoader::RegisterLoader(const std::string& AExtension, std::unique_ptr<TVelodraLoader> ALoader) {
    TLoaderRegistry::Loaders().Register(AsciiLowerCase(AExtension), std::move(ALoader));
}

void TVelodraLoader::UnregisterLoader(const std::string& AExtension) {
    TLoaderRegistry::Loaders().Unregister(AsciiLowerCase(AExtension));
}

TVelodraLoader* TVelodraLoader::GetLoaderByExtension(const std::string& AExtension) {
    return TLoaderRegistry::Loaders().Find(AsciiLowerCase(AExtension));
}

std::vector<std::string> TVelodraLoader::RegisteredExtensions() { return TLoaderRegistry::Loaders().Extensions(); }

std::unique_ptr<TModelDef> TVelodraLoader::LoadUndefinedModelDefFromStream(std::istream& AStream,
                                                                          const TVelodraLoadOptions& AOptions) {
    // Without asset packages there is no definition to take from one: the stream is always read.
    const std::string extension =
        AOptions.FileInfo.Ext.empty() ? ExtractFileExt(AOptions.FileInfo.PathOrUID) : AOptions.FileInfo.Ext;
    TVelodraLoader* loader = GetLoaderByExtension(extension);
    if (loader == nullptr) {
        // What the user can do about it: give a file of a format that is read.
        std::string known;
        for (const std::string& registered : RegisteredExtensions()) known += (known.empty() ? "" : ", ") + registered;
        throw EVelodraLoaderException(Format("model format not supported: %s - the known extensions are %s",
                                             AOptions.FileInfo.PathOrUID, known.empty() ? "none" : known));
    }
    TVelodraLoadOptions options = AOptions;
    options.FileInfo.Ext = extension;
    return loader->LoadModelDefFromStream(AStream, options);
}

std::unique_ptr<TModelDef> TVelodraLoader::LoadUndefinedModelDefFromStream(std::istream& AStream, void* APackage,
                                                                          const std::string& AExtension,
                                                                          const std::string& APath) {
    TVelodraLoadOptions options = TVelodraLoadOptions::FromFile(APath);
    options.Package = APackage;
    options.FileInfo.Ext = AExtension;
    return LoadUndefinedModelDefFromStream(AStream, options);
}

std::unique_ptr<TModelDef> TVelodraLoader::LoadUndefinedModelDefFromFile(const TVelodraLoadOptions& AOptions) {
    return ReadFromSource(AOptions, "TVelodraLoader.LoadUndefinedModelDefFromFile",
                          [&](std::istream& AStream) { return LoadUndefinedModelDefFromStream(AStream, AOptions); });
}

std::unique_ptr<TModelDef> TVelodraLoader::LoadUndefinedModelDefFromFile(void* APackage, const std::string& AFilename) {
    TVelodraLoadOptions options = TVelodraLoadOptions::FromFile(AFilename);
    options.Package = APackage;
    return LoadUndefinedModelDefFromFile(options);
}

void TVelodraLoader::SetCurrentThreadLoader(TVelodraLoader* ALoader, const TVelodraLoadOptions& AOptions) {
    RecordThreadLoader({ALoader, AOptions});
}

void TVelodraLoader::UnsetCurrentThreadLoader() { RecordThreadLoader({}); }

const TVelodraLoaderThreadInfo& TVelodraLoader::GetCurrentLoaderThreadInfo() { return CurrentThreadInfo; }

TCurrentLoaderScope::TCurrentLoaderScope(TVelodraLoader* ALoader, const TVelodraLoadOptions& AOptions)
    : FPrevious(CurrentThreadInfo) {
    TVelodraLoader::SetCurrentThreadLoader(ALoader, AOptions);
}

// A load nested in another (a model reading further files) gives the outer loader back.
TCurrentLoaderScope::~TCurrentLoaderScope() { RecordThreadLoader(std::move(FPrevious)); }

void TVelodraLoader::LoadDefFromData(TMeshDef* ADef, TVertexCache* ACache) { velodra::LoadDefFromData(ADef, ACache); }

void TVelodraLoader::AutoCalculateVertexData(TMeshDef* ADef, TVertexCache* ACache) {
    velodra::AutoCalculateVertexData(ADef, ACache);
}

} // namespace velodra
