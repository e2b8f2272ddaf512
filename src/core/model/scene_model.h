#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

inline constexpr std::size_t kNameCapacity = 100;      // Name, MaterialName, TextureFile, BumpFile, MaskFile
inline constexpr std::size_t kImageTypeCapacity = 10;  // TextureType, BumpType, MaskType
// The roughness POV-Ray renders as a highlight: the ends of the Materials page's scale.
inline constexpr double kLeastRoughness = 0.0005;
inline constexpr double kMostRoughness = 1.0;
// The roughness of an MTL specular exponent (Ns): 1 gives 0.1 and 100 0.0005, linear in between,
// held to the page's range: beyond 100 the line would go below zero, which POV-Ray renders as a
// white glare over the whole surface (and 0 as no highlight at all).
inline double RoughnessOfExponent(double exponent) {
    const double roughness = (exponent - 100) * (-0.001005050505) + 0.0005;
    return roughness < kLeastRoughness ? kLeastRoughness : roughness > kMostRoughness ? kMostRoughness : roughness;
}

// Components in stored order: the OBJ line's third, second and first number (x, y, z of the output).
struct Vec3f {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vec3f&, const Vec3f&) = default;
};

struct TexCoord {
    float u = 0;
    float v = 0;
    friend bool operator==(const TexCoord&, const TexCoord&) = default;
};

using Rgb = std::array<float, 3>;

// How an MTL map line places and reads its image: the options before or after the file name.
struct MapOptions {
    float ScaleU = 1;  // -s: the image repeats this often across the texture coordinates
    float ScaleV = 1;
    float OffsetU = 0;  // -o: where the image starts, in texture coordinates
    float OffsetV = 0;
    std::uint8_t Clamp = 0;  // -clamp on: the image once, not repeated
    char Channel = 0;        // -imfchan: r, g, b, m (matte), l (luminance) or z; 0 when not given
    float Base = 0;          // -mm: the map's values are base + gain x value
    float Gain = 1;
    friend bool operator==(const MapOptions&, const MapOptions&) = default;
};

// A map line's image that patterns a finish value, with its options; On is 0 for none.
struct PatternMap {
    std::uint8_t On = 0;
    std::string File{};  // up to 100 characters
    std::string Type{};  // up to 10 characters
    MapOptions Options{};
    friend bool operator==(const PatternMap&, const PatternMap&) = default;
};

struct MaterialRecord {
    std::string Name;  // up to 100 characters
    // The name as the file wrote it, where cleaning or the cut changed it (else empty): names that
    // clean alike still name different materials.
    std::string SourceName{};
    float Roughness = 0.05f;
    Rgb Ambient{0, 0, 0};
    Rgb Diffuse{0.5f, 0.5f, 0.5f};
    Rgb Specular{0.5f, 0.5f, 0.5f};
    std::uint8_t HasBump = 0;
    std::uint8_t HasTexture = 0;
    std::string TextureFile;  // up to 100 characters
    std::string TextureType;  // up to 10 characters
    std::string BumpFile;     // up to 100 characters
    float BumpSize = 0.5f;
    std::string BumpType;  // up to 10 characters
    // Where Browse... took the texture and bump map from, as whole paths (empty for names the MTL
    // file gave): the check and the copy take the image from there, while the material include
    // names TextureFile and BumpFile as ever.
    std::string TexturePath{};
    std::string BumpPath{};
    float Transparency = 0;
    float Reflection = 0;
    std::uint8_t Metallic = 0;
    float Filter = 1.0f;
    std::uint8_t Blend = 1;
    MapOptions TextureOptions{};
    MapOptions BumpOptions{};
    // A map_d image other than the texture: white opaque, black clear, grey between.
    std::uint8_t HasMask = 0;
    std::string MaskFile{};  // up to 100 characters
    std::string MaskType{};  // up to 10 characters
    std::string MaskPath{};  // as TexturePath
    MapOptions MaskOptions{};
    // The maps that pattern one value of the finish, each as strong as the map is bright. A texture
    // has one pattern, so at most one is on, and none beside a mask.
    PatternMap SpecularMap{};    // map_Ks: the highlight, Ks where white, none where black
    PatternMap RoughnessMap{};   // map_Ns: the highlight's size, Ns where white, exponent 0 where black
    PatternMap EmissionMap{};    // map_Ke: the light given off, Ke in the map's colours
    PatternMap ReflectionMap{};  // refl without -type, laid on the surface: how much it mirrors
    // The MTL keys the default output writes; each at the value that means "not given" until read.
    Rgb Emission{0, 0, 0};            // Ke
    float Ior = 0;                    // Ni; 0 when not given
    Rgb TransmissionFilter{1, 1, 1};  // Tf
    std::int8_t Illumination = -1;    // illum; -1 when not given
    std::uint8_t Mirrored = 0;        // refl or map_refl: the surface reflects its surroundings
    float PbrRoughness = -1;          // Pr; -1 when not given, as for the three below
    float PbrMetallic = -1;           // Pm
    float Clearcoat = -1;             // Pc
    float ClearcoatRoughness = -1;    // Pcr
    friend bool operator==(const MaterialRecord&, const MaterialRecord&) = default;
};

// The pattern maps of a material, in the order the texture check lists them.
inline std::array<const PatternMap*, 4> PatternMapsOf(const MaterialRecord& material) {
    return {&material.SpecularMap, &material.RoughnessMap, &material.EmissionMap, &material.ReflectionMap};
}

// One material run: the faces after one usemtl line (or before the first one).
struct GroupRecord {
    std::string Name;                  // up to 100 characters
    std::string MaterialName;          // up to 100 characters
    std::string MaterialSourceName{};  // as MaterialRecord::SourceName
    friend bool operator==(const GroupRecord&, const GroupRecord&) = default;
};

// One face corner: 1-based indices, already resolved (never negative); 0 means none.
struct Corner {
    std::int32_t Vertex = 0;
    std::int32_t TexCoord = 0;
    std::int32_t Normal = 0;
    friend bool operator==(const Corner&, const Corner&) = default;
};

// A face keeps its corners in the model's one corner array and names its run by position, so a
// two-million-face figure costs a few bytes per face instead of a copy of the run's record.
struct FaceRecord {
    std::uint32_t FirstCorner = 0;  // position in SceneModel::Corners
    std::uint32_t CornerCount = 0;
    std::uint32_t Group = 0;        // position in GroupList
    std::uint8_t HasTexCoords = 0;  // every corner has a texture-vertex index
    std::uint8_t HasNormals = 0;    // every corner has a normal index
};

struct ModelBounds {
    Vec3f MinCorner{1e10f, 1e10f, 1e10f};
    Vec3f MaxCorner{-1e10f, -1e10f, -1e10f};
};

// One loaded model. Owned by whoever loaded it; the export reads it and the window edits materials.
class SceneModel {
public:
    // Six new empty lists and the bounds at their start values.
    void CreateModelLists();

    bool MaterialExists(std::string_view name) const;

    std::span<const Corner> CornersOf(const FaceRecord& face) const {
        return {Corners.data() + face.FirstCorner, face.CornerCount};
    }
    const GroupRecord& GroupOf(const FaceRecord& face) const { return GroupList[face.Group]; }
    std::uint32_t SmoothingGroupOf(std::size_t face) const {
        return face < SmoothingGroups.size() ? SmoothingGroups[face] : 0;
    }

    std::vector<Vec3f> VertexList;
    std::vector<Vec3f> NormalList;
    std::vector<TexCoord> TexCoordList;
    std::vector<MaterialRecord> MaterialList;
    std::vector<FaceRecord> FaceList;
    std::vector<GroupRecord> GroupList;
    std::vector<Corner> Corners;
    // The smoothing group ("s N") of each face, 0 for none ("s off", "s 0"); empty when the file puts
    // no face into one, as most exporters' files do, so those cost nothing.
    std::vector<std::uint32_t> SmoothingGroups;
    ModelBounds Bounds;
    std::int64_t CornerTotal = 0;
    // The MTL library the load read, as it was opened; empty when there was none. The export
    // refuses to write over it.
    std::string MaterialLibraryFile;
};

}  // namespace kestrin
