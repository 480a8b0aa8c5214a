#pragma once
// The round radar on the level's HUD: the tractor as an arrow in the centre and
// an icon for every marked object within the radar distance, pinned to the rim
// and faded beyond it, or hidden. North stays up and the arrow turns, or the map
// turns so that the tractor's heading points up.
//
// Map space: world x is map x (right), world z is map y (up); a positive UI
// rotation turns counter-clockwise, a heading grows turning right.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/type.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"

namespace harvona {

class MapMarker;

// The round area the icons move in.
class InnerMap : public hv::Component {
  HV_TYPE(InnerMap, hv::Component)
public:
  hv::UiRect* InnerMapRect();
  // Half the smaller side of the rectangle about its pivot, in UI units.
  float getMapRadius();

private:
  hv::Ref<hv::UiRect> _innerMapRect;
};

// The icons' container, a child of the inner map.
class MarkerGroup : public hv::Component {
  HV_TYPE(MarkerGroup, hv::Component)
public:
  hv::UiRect* MarkerGroupRect();

private:
  hv::Ref<hv::UiRect> _markerGroupRect;
};

// The player's arrow image.
class MapArrow : public hv::Component {
  HV_TYPE(MapArrow, hv::Component)
public:
  // Null, with an error line the first time, on an object without a rectangle.
  hv::UiRect* ArrowRect();
  // Degrees counter-clockwise on the screen, whatever the parents' turn.
  void rotate(float rotation);

private:
  hv::Ref<hv::UiRect> _arrowRect;
  bool reportedNoRect_ = false;
};

// On the map's root rectangle; one per level scene.
class MapCanvasController : public hv::Component {
  HV_TYPE(MapCanvasController, hv::Component)
public:
  // The scene's only active controller, or null (logged) when there is none or
  // more than one. The scene is searched only while nothing is cached.
  static MapCanvasController* Instance(hv::World& world);

  std::vector<hv::Ref<hv::SceneObject>> vehicles;  // by tractor index
  hv::Ref<hv::SceneObject> playerTransform;         // the chosen tractor, set at the first run
  float radarDistance = 10.0f;     // world distance to the inner rim, before scale
  bool hideOutOfRadius = true;     // else pinned to the rim up to maxRadarDistance
  bool useOpacity = true;          // fade icons pinned to the rim
  float maxRadarDistance = 10.0f;  // beyond it (times scale) always hidden
  bool rotateMap = false;          // turn the map with the tractor instead of the arrow
  float scale = 1.0f;
  float minimalOpacity = 0.3f;
  hv::Ref<hv::UiRect> mapRect;
  hv::Ref<InnerMap> innerMap;
  hv::Ref<MapArrow> mapArrow;
  hv::Ref<MarkerGroup> markerGroup;
  float innerMapRadius = 0.0f;  // UI units

  InnerMap* InnerMapComponent() const { return innerMap.get(); }
  MarkerGroup* markerGroupComponent() const { return markerGroup.get(); }

  // Places, fades, shows or hides one marker's icon.
  void checkIn(MapMarker& marker);
  // Distance in the ground plane; height does not count.
  float distanceToPlayer(glm::vec3 position) const;
  // Degrees about the vertical axis, growing turning right; 0 facing +z.
  float playerHeading() const;
  // The local rotation that stands an icon of the marker group upright on the
  // screen this frame.
  float iconUpright() const { return iconUpright_; }

  void onCreate() override;
  void onStart() override;
  void onUpdate() override;
  void onDestroy() override;

private:
  // Summed once a frame, not once an icon: the walk up the parents is most of
  // an icon's cost.
  float iconUpright_ = 0.0f;
  static hv::Ref<MapCanvasController> _instance;
};

// On a world object that is to show on the map. The icon is made at the first
// run under the marker group and goes with the marker.
class MapMarker : public hv::Component {
  HV_TYPE(MapMarker, hv::Component)
public:
  std::string markerSprite;  // resource name of the icon's picture
  float markerSize = 6.5f;   // icon width and height, UI units
  bool isActive = true;      // off: the icon is hidden
  hv::Ref<hv::Image> markerImage;

  hv::Image* MarkerImage() const { return markerImage.get(); }
  glm::vec3 getPosition() const;
  bool isVisible() const;
  void show();
  void hide();
  void setLocalPos(glm::vec2 position);
  void setOpacity(float opacity);

  void onStart() override;
  // After the map has turned this frame, so the icons never lag a frame behind.
  void onLateUpdate() override;
  void onDisable() override;
  void onDestroy() override;

private:
  hv::Ref<hv::UiRect> iconRect_;
};

// The sum of the UI rotations above `object`, up to its canvas: what a child
// must undo to stand upright on the screen.
float rotationOfParents(const hv::SceneObject& object);

}  // namespace harvona
