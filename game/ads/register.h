#pragma once
namespace harvona::Orvane {
// Registers the ad mediation's classes by name; idempotent.
void registerAdsTypes();
}  // namespace harvona::Orvane
