/*
 * Gives the model's materials and groups POV-Ray identifiers that do not clash.
 * MakeExportIdentifiers registers a claim for each distinct material key and then one for each
 * group, and Resolve settles them all together. An identifier is empty until Resolve has run, so
 * the result lists and the log notes are filled only afterwards. Model entries refer to claims by
 * index, which stays valid while the list of claims grows.
 */
#include "core/export/export_identifiers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/povray/povray_identifiers.h"
#include "core/text/fields.h"
#include "core/text/numbers.h"

namespace kestrin {
namespace {

// One identifier the files declare: the materials of one name share it, every run has its own.
struct Claim {
    std::string base;   // what the name gives on its own
    bool asIs = false;  // the name is written unchanged
    // Empty until Resolve fills it; equal to base for the claim that keeps the base, otherwise a
    // numbered form of it.
    std::string identifier;
};

// Long names that differ only beyond the limit become equal here, and Resolve then tells them
// apart by number.
std::string Capped(std::string identifier) {
    if (identifier.size() > kMaxPovIdentifierLength) identifier.resize(kMaxPovIdentifierLength);
    return identifier;
}

// Shortens the base rather than the number, so the result stays within the limit and the number
// stays whole: for 12, the suffix "_12" leaves the base the limit less three characters.
std::string WithSuffix(std::string_view base, std::uint64_t number) {
    std::string suffix = "_";
    AppendInteger(suffix, static_cast<std::int64_t>(number));
    std::string result(base.substr(0, std::min(base.size(), kMaxPovIdentifierLength - suffix.size())));
    result += suffix;
    return result;
}

// Claims in the order they are written.
class Claims {
public:
    std::size_t Add(std::string base, bool asIs) {
        claims_.push_back({std::move(base), asIs, {}});
        return claims_.size() - 1;
    }
    const Claim& operator[](std::size_t claim) const { return claims_[claim]; }
    // Meaningful only after Resolve: before it the identifier is still empty and differs from any
    // base that is not.
    bool Suffixed(std::size_t claim) const { return claims_[claim].identifier != claims_[claim].base; }

    // Works in two passes, because a numbered candidate must also avoid the bases of claims that
    // come later. With the bases a, a and a_2, the first claim keeps a, the second finds a_2 owned
    // by the third and becomes a_3, and the third keeps a_2.
    void Resolve() {
        // Who keeps a base: a name that is its own identifier, else the first written.
        std::unordered_map<std::string_view, std::size_t> owner;
        owner.reserve(claims_.size());
        for (std::size_t i = 0; i < claims_.size(); ++i) {
            const auto [at, added] = owner.try_emplace(claims_[i].base, i);
            // An unchanged name displaces only an owner that was changed, so among several
            // unchanged names the first stays the owner.
            if (!added && claims_[i].asIs && !claims_[at->second].asIs) at->second = i;
        }

        std::unordered_set<std::string> suffixed;
        // The keys of this map and of owner are views into the strings of claims_, so no claim may
        // be added and no base changed while they are in use.
        std::unordered_map<std::string_view, std::uint64_t> nextNumber;
        for (std::size_t i = 0; i < claims_.size(); ++i) {
            Claim& claim = claims_[i];
            if (owner.find(claim.base)->second == i) {
                claim.identifier = claim.base;
                continue;
            }
            // The counter is kept per base, so a further claim of the same base goes on from the
            // last number tried instead of starting at 2 again.
            std::uint64_t& number = nextNumber.try_emplace(claim.base, 2).first->second;
            std::string candidate;
            do {
                // Two long bases can give the same text once shortened, which is why earlier
                // numbered results are checked as well as the bases.
                candidate = WithSuffix(claim.base, number++);
            } while (owner.contains(candidate) || suffixed.contains(candidate) || IsPovReservedWord(candidate));
            claim.identifier = *suffixed.insert(std::move(candidate)).first;
        }
    }

private:
    std::vector<Claim> claims_;
};

std::string_view MaterialKey(const MaterialRecord& material) {
    return material.SourceName.empty() ? std::string_view(material.Name) : std::string_view(material.SourceName);
}

// Must prefer the source name just as the material overload does, or a group would not find its
// material's claim.
std::string_view MaterialKey(const GroupRecord& group) {
    return group.MaterialSourceName.empty() ? std::string_view(group.MaterialName)
                                            : std::string_view(group.MaterialSourceName);
}

std::string MaterialBase(std::string_view name) {
    std::string text(name);
    text += "mat";
    return Capped(PovIdentifier(text));
}

std::string Note(std::string_view kind, std::string_view name, const Claim& claim) {
    std::string line(kind);
    line += ' ';
    line += name;
    line += " gets the identifier ";
    line += claim.identifier;
    line += ": ";
    line += claim.base;
    line += " is taken by another material or group";
    return line;
}

}  // namespace

ExportIdentifiers MakeExportIdentifiers(const SceneModel& model, std::string_view objFileName) {
    Claims claims;
    // The keys are views into the model's strings. The map is used again below to find each
    // group's material.
    std::unordered_map<std::string_view, std::size_t> claimOfKey;
    claimOfKey.reserve(model.MaterialList.size());
    std::vector<std::size_t> materialClaims;
    materialClaims.reserve(model.MaterialList.size());
    for (const MaterialRecord& material : model.MaterialList) {
        const std::string_view key = MaterialKey(material);
        // The 0 is a placeholder, replaced as soon as the claim exists; a repeated key reuses the
        // first entry's claim.
        auto [at, added] = claimOfKey.try_emplace(key, 0);
        if (added) {
            std::string base = MaterialBase(material.Name);
            // For the key Skin, the base Skinmat passes: 7 characters are 4 + 3, with the key in
            // front and "mat" behind. A base that was altered or cut short fails.
            const bool asIs = base.size() == key.size() + 3 && base.starts_with(key) && base.ends_with("mat");
            at->second = claims.Add(std::move(base), asIs);
        }
        materialClaims.push_back(at->second);
    }
    std::vector<std::size_t> groupClaims;
    groupClaims.reserve(model.GroupList.size());
    // Each group gets a claim of its own even when names repeat. Adding them after the materials
    // lets a material win a base when neither or both names are unchanged.
    for (const GroupRecord& group : model.GroupList) {
        std::string base = Capped(PovIdentifier(group.Name));
        const bool asIs = base == group.Name;
        groupClaims.push_back(claims.Add(std::move(base), asIs));
    }
    claims.Resolve();

    ExportIdentifiers names;
    names.materials.reserve(model.MaterialList.size());
    // Material claims were added first, one at most per material, so their indices fit this size.
    std::vector<std::uint8_t> noted(model.MaterialList.size(), 0);  // per claim of a material
    for (std::size_t i = 0; i < model.MaterialList.size(); ++i) {
        const std::size_t claim = materialClaims[i];
        names.materials.push_back(claims[claim].identifier);
        // Materials sharing a claim would otherwise repeat the same note.
        if (claims.Suffixed(claim) && noted[claim] == 0) {
            noted[claim] = 1;
            names.notes.push_back(Note("Material", MaterialKey(model.MaterialList[i]), claims[claim]));
        }
    }
    names.groups.reserve(model.GroupList.size());
    names.groupMaterials.reserve(model.GroupList.size());
    for (std::size_t g = 0; g < model.GroupList.size(); ++g) {
        const GroupRecord& group = model.GroupList[g];
        const Claim& claim = claims[groupClaims[g]];
        names.groups.push_back(claim.identifier);
        if (claims.Suffixed(groupClaims[g])) names.notes.push_back(Note("Group", group.Name, claim));
        // A run whose material the model lacks names the identifier that material would have.
        const auto material = claimOfKey.find(MaterialKey(group));
        names.groupMaterials.push_back(material != claimOfKey.end() ? claims[material->second].identifier
                                                                    : MaterialBase(group.MaterialName));
    }
    names.object = Capped(PovObjectIdentifier(SanitizeIdentifier(ObjFileStem(objFileName))));
    return names;
}

}  // namespace kestrin
