/*
 * Runs the user interface: it keeps the registered canvases and joysticks, turns pointer input
 * into presses, clicks and drags, and draws the canvases as a pass of the render module. Drawing
 * walks each object tree parent first and children in order, and hit testing walks it backwards,
 * so the element seen on top is the one that gets the tap. Screen canvases are sorted afresh for
 * both. All drawing shares one batch, so each Begin must reach its End before another drawing
 * method is called.
 */
#include "engine/ui/ui_module.h"
#include "engine/core/insertion_sort.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/gpu_resources.h"
#include "engine/render/render_module.h"
#include "engine/ui/font.h"
#include "platform/audio.h"
#include "platform/joystick.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {
// Set from Init to Shutdown and null outside that span, so users of Active must check it.
UiModule* g_active = nullptr;
// Raised on each reported layout change. Init and Shutdown leave it alone, so it keeps counting if
// the module is started again.
uint64_t g_layoutVersion = 0;

// Takes out the first match and keeps the order of the rest; an item that is not listed is
// ignored.
template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

// An object without a RectTransform is drawn in a 100 by 100 box around its origin, yet Contains
// refuses it, so it can be seen but not tapped.
void RectOf(const GameObject& object, Vector2& min, Vector2& size) {
    if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
        rect->LocalRect(min, size);
    } else {
        min = {-50, -50};
        size = {100, 100};
    }
}

bool Contains(const GameObject& object, const Vector2& point) {
    if (const RectTransform* rect = object.GetComponent<RectTransform>())
        return rect->ContainsScreenPoint(point);
    return false;
}
}  // namespace

UiModule::UiModule() = default;
UiModule::~UiModule() = default;

UiModule* UiModule::Active() {
    return g_active;
}

uint64_t UiModule::LayoutVersion() {
    return g_layoutVersion;
}

void UiModule::LayoutChanged() {
    ++g_layoutVersion;
}

// Looks up the render module once, so that one must already be active for anything to be drawn.
// Without a device, or if the batch fails, _drawing stays false while layout and input still work.
void UiModule::Init(const EngineConfig&) {
    g_active = this;
    _canvases.reserve(32);
    _sorted.reserve(32);
    _joysticks.reserve(4);
    _screenWidth = Screen::Width();
    _screenHeight = Screen::Height();
    RenderModule* render = RenderModule::Active();
    if (render && render->HasDevice()) {
        std::string error;
        if (_batch.Create(render->Device().IsGles(), error)) {
            _drawing = true;
        } else {
            Log::Error("user interface: " + error + "; canvases will not be drawn");
        }
    }
    if (render)
        render->AddPass(this);
}

// Leaves the render passes first, then releases the batch and the fonts. Pointers handed out by
// FontFor end here.
void UiModule::Shutdown() {
    if (RenderModule* render = RenderModule::Active())
        render->RemovePass(this);
    if (_drawing)
        _batch.Destroy();
    _drawing = false;
    _canvases.clear();
    _sorted.clear();
    _joysticks.clear();
    _fonts.clear();
    _badFonts.clear();
    _pressedButton = nullptr;
    _dragged = nullptr;
    g_active = nullptr;
}

void UiModule::Add(Canvas& canvas) {
    _canvases.push_back(&canvas);
}
void UiModule::Remove(Canvas& canvas) {
    RemoveFrom(_canvases, &canvas);
}
void UiModule::Add(Joystick& joystick) {
    _joysticks.push_back(&joystick);
}
void UiModule::Remove(Joystick& joystick) {
    RemoveFrom(_joysticks, &joystick);
}

// Loads a font on first use and keeps it until Shutdown. The map holds it by unique_ptr, so the
// returned pointer stays good as more fonts are added. A failed name is remembered, so it is
// logged once and not tried again on every frame.
const Font* UiModule::FontFor(const std::string& name) {
    if (auto it = _fonts.find(name); it != _fonts.end())
        return it->second.get();
    if (_badFonts.count(name))
        return nullptr;
    auto font = std::make_unique<Font>();
    std::string error;
    if (!font->Load(name, error)) {
        Log::Error("user interface: " + error);
        _badFonts.insert(name);
        return nullptr;
    }
    return _fonts.emplace(name, std::move(font)).first->second.get();
}

// Rebuilds _sorted in rising sorting order: the last canvas is on top, so drawing goes forwards
// and hit tests go backwards. Disabled canvases are kept in, and callers skip them.
void UiModule::SortScreenCanvases() {
    _sorted.clear();
    for (Canvas* canvas : _canvases) {
        if (canvas->RenderMode() == CanvasRenderMode::ScreenSpace)
            _sorted.push_back(canvas);
    }
    InsertionSort(_sorted.begin(), _sorted.end(),
                  [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
}

void UiModule::FitCanvases() {
    std::vector<RectTransform*> rects;
    for (Canvas* canvas : _canvases) {
        // The canvas is fitted before its rectangles, because they measure against its size. The
        // order among the rectangles is free: Apply uses the parents' sizes, which come from
        // anchors, not from positions.
        canvas->FitScreen();
        rects.clear();
        canvas->GetGameObject().GetComponentsInChildren(rects, true);
        for (RectTransform* rect : rects)
            rect->Apply();
    }
}

// Returns the topmost raycast target under the point. Children are asked before their parent and
// are not limited to its rectangle, so a child that sticks out can still be hit. An inactive
// object, or a group that is transparent or does not block raycasts, takes its whole subtree out.
GameObject* UiModule::HitTree(Transform& transform, const Vector2& point) {
    GameObject& object = transform.GetGameObject();
    if (!object.ActiveSelf())
        return nullptr;
    if (const CanvasGroup* group = object.GetComponent<CanvasGroup>()) {
        if (group->Alpha() <= 0 || !group->BlocksRaycasts())
            return nullptr;
    }
    const auto& children = transform.Children();
    for (size_t i = children.size(); i-- > 0;) {
        if (GameObject* hit = HitTree(*children[i], point))
            return hit;
    }
    bool target = false;
    for (const auto& component : object.Components()) {
        if (!component->IsEnabled())
            continue;
        if (auto* graphic = dynamic_cast<Graphic*>(component.get()))
            target = target || graphic->RaycastTarget();
        // A joystick catches touches even when no graphic on its object is a raycast target.
        if (dynamic_cast<Joystick*>(component.get()))
            target = true;
    }
    return target && Contains(object, point) ? &object : nullptr;
}

GameObject* UiModule::TargetAt(const Vector2& point) {
    SortScreenCanvases();
    for (size_t i = _sorted.size(); i-- > 0;) {
        if (!_sorted[i]->IsActiveAndEnabled())
            continue;
        // The first hit ends the search, so a plain panel on a higher canvas blocks buttons on the
        // canvases below.
        if (GameObject* hit = HitTree(_sorted[i]->GetTransform(), point))
            return hit;
    }
    return nullptr;
}

Button* UiModule::ButtonAt(const Vector2& point) {
    GameObject* hit = TargetAt(point);
    if (!hit)
        return nullptr;
    // The hit is often a picture inside the button, so the button is looked up from there.
    Button* button = hit->GetComponentInParent<Button>();
    if (!button || !button->IsActiveAndEnabled() || !button->Interactable())
        return nullptr;
    // A non-interactable group above the button turns its taps off.
    for (Transform* t = &hit->GetTransform(); t; t = t->Parent()) {
        if (const CanvasGroup* group = t->GetGameObject().GetComponent<CanvasGroup>()) {
            if (!group->Interactable())
                return nullptr;
        }
    }
    return button;
}

Button* UiModule::MainButtonIn(Transform& transform) {
    GameObject& object = transform.GetGameObject();
    if (!object.ActiveSelf())
        return nullptr;
    // Later children are drawn over earlier ones, so they are asked first.
    const auto& children = transform.Children();
    for (size_t i = children.size(); i-- > 0;) {
        if (Button* found = MainButtonIn(*children[i]))
            return found;
    }
    Button* button = object.GetComponent<Button>();
    if (!button || !button->IsMain())
        return nullptr;
    Vector3 centre = transform.Position();
    // Asking ButtonAt for the same point makes sure a tap there would reach this button. If a
    // dialog covers it, the answer is another button or null, and the search goes on elsewhere.
    // The point is the transform's position, which is where the pivot lies.
    return ButtonAt({centre.x, centre.y}) == button ? button : nullptr;
}

Button* UiModule::MainButton() {
    SortScreenCanvases();
    // ButtonAt sorts the canvases again while this loop runs, so _sorted must be walked by index,
    // not by iterator.
    for (size_t i = _sorted.size(); i-- > 0;) {
        if (!_sorted[i]->IsActiveAndEnabled())
            continue;
        if (Button* found = MainButtonIn(_sorted[i]->GetTransform()))
            return found;
    }
    return nullptr;
}

// Handles the press before the release, so a tap that begins and ends within one frame still
// clicks. Joysticks read the input last, after a drag has begun or ended.
void UiModule::DispatchInput(const InputState& input) {
    if (Screen::Width() != _screenWidth || Screen::Height() != _screenHeight) {
        _screenWidth = Screen::Width();
        _screenHeight = Screen::Height();
        // Refits before any hit test, so a tap in the frame of a resize is checked against the new
        // layout.
        FitCanvases();
    }
    if (input.pointerPressed) {
        // Where the finger went down: in a quick flick it has already moved on by this frame.
        GameObject* hit = TargetAt(input.pressPosition);
        Button* button = hit ? ButtonAt(input.pressPosition) : nullptr;
        // A button wins over a joystick, and the joystick must be on the hit object itself.
        Joystick* stick = hit && !button ? hit->GetComponent<Joystick>() : nullptr;
        if (button) {
            _pressedButton = button;
            button->SetPressed(true);
        } else if (stick && stick->IsActiveAndEnabled()) {
            _dragged = stick;
            stick->BeginDrag(input.pressPosition);
        }
    }
    if (input.confirmPressed) {
        if (Button* main = MainButton()) {
            Audio::Play(SoundEffect::Click);
            main->Click();
        }
    }
    // Also runs when the pointer is simply no longer down, so a press whose release was not
    // reported is let go, without a click.
    if (input.pointerReleased || !input.pointerDown) {
        if (Button* pressed = _pressedButton.Get()) {
            pressed->SetPressed(false);
            // Cleared before Click, so code run by the click finds no button still held.
            _pressedButton = nullptr;
            // The click counts only if the finger lifts over the same button; sliding off cancels
            // it.
            if (input.pointerReleased && ButtonAt(input.pointerPosition) == pressed) {
                Audio::Play(SoundEffect::Click);
                pressed->Click();
            }
        }
        if (Joystick* stick = _dragged.Get())
            stick->EndDrag();
        _dragged = nullptr;
    }
    for (size_t i = 0; i < _joysticks.size(); ++i)
        _joysticks[i]->ReadFrame(input);
}

// Adds an object's graphics to the batch, then its children, so children cover their parents.
// Group alphas multiply on the way down: 0.5 inside 0.5 draws at 0.25. A subtree at zero alpha is
// skipped.
void UiModule::DrawTree(Transform& transform, float alpha, const Matrix4& mirror, bool mirrored) {
    GameObject& object = transform.GetGameObject();
    if (!object.ActiveSelf())
        return;
    if (const CanvasGroup* group = object.GetComponent<CanvasGroup>())
        alpha *= group->Alpha();
    if (alpha <= 0)
        return;
    const Button* button = object.GetComponent<Button>();
    for (const auto& component : object.Components()) {
        if (!component->IsEnabled())
            continue;
        auto* graphic = dynamic_cast<Graphic*>(component.get());
        if (!graphic)
            continue;
        Vector2 min, size;
        RectOf(object, min, size);
        Matrix4 m = mirrored ? mirror * transform.LocalToWorldMatrix() : transform.LocalToWorldMatrix();
        Color c = graphic->GetColor();
        // The button is looked up on this very object, so graphics on its children keep their own
        // colour here.
        if (button && button->IsPressed() && button->Tints(*graphic)) {
            const Color& tint = button->PressedTint();
            c = Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a);
        }
        Vector4 color{c.r, c.g, c.b, c.a * alpha};
        if (auto* image = dynamic_cast<Image*>(graphic)) {
            // Without a sprite the white texture leaves just the element's colour, a plain box.
            uint32_t texture = image->GetSprite() ? GpuResources::TextureFor(*image->GetSprite())
                                                  : GpuResources::WhiteTexture();
            UiGeometry::AddImage(*image, m, min, size, color, _batch.Target(texture));
        } else if (auto* text = dynamic_cast<Text*>(graphic)) {
            const Font* font = FontFor(text->FontName());
            // Leaves before Target is called, so a missing font starts no run.
            if (!font)
                continue;
            UiGeometry::AddText(text->GetText(), *font, text->FontSize(), text->Alignment(), m, min, size,
                                color, _batch.Target(GpuResources::TextureFor(font->Atlas())));
        }
    }
    for (Transform* child : transform.Children())
        DrawTree(*child, alpha, mirror, mirrored);
}

void UiModule::DrawInCamera(const CameraView& view) {
    if (!_drawing)
        return;
    RenderModule& render = *RenderModule::Active();
    // Every world canvas goes into one batch: floating bars of many bots are a call or two.
    _batch.Begin(view.viewProjection);
    for (Canvas* canvas : _canvases) {
        if (canvas->RenderMode() != CanvasRenderMode::WorldSpace || !canvas->IsActiveAndEnabled())
            continue;
        // The canvas's front faces along its forward axis: mirror x about its own plane.
        const Matrix4& toWorld = canvas->GetTransform().LocalToWorldMatrix();
        // Read from right to left: into the canvas's space, flip x, back to the world. For an
        // unrotated canvas at x = 10, a point at 12 lands at 8. The whole tree is flipped about
        // the canvas, not each element about itself.
        Matrix4 mirror = toWorld * glm::scale(Matrix4(1.0f), Vector3(-1, 1, 1)) * glm::inverse(toWorld);
        DrawTree(canvas->GetTransform(), 1, mirror, true);
    }
    // Depth testing lets the scene hide canvases that stand behind it.
    _batch.End(true, render);
}

void UiModule::DrawOverlay(int width, int height) {
    if (!_drawing)
        return;
    RenderModule& render = *RenderModule::Active();
    SortScreenCanvases();
    Matrix4 pixels =
        glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -100000.0f, 100000.0f);
    for (Canvas* canvas : _sorted) {
        if (!canvas->IsActiveAndEnabled())
            continue;
        // One batch per canvas, drawn in sorted order without a depth test, puts higher canvases
        // over lower ones.
        _batch.Begin(pixels);
        DrawTree(canvas->GetTransform(), 1, Matrix4(1.0f), false);
        _batch.End(false, render);
    }
}

void UiModule::DrawScreenText(std::string_view text, const Vector2& bottomLeft, float size,
                              const Color& color) {
    if (!_drawing)
        return;
    const Font* font = FontFor("DejaVuSansMono-Bold");
    if (!font)
        return;
    int width = Screen::Width(), height = Screen::Height();
    _batch.Begin(glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f));
    // Lower left alignment places a line from bottomLeft alone, so the box neither moves nor
    // limits it.
    Vector2 box{static_cast<float>(width), size * 1.3f};
    UiGeometry::AddText(text, *font, size, TextAnchor::LowerLeft, Matrix4(1.0f), bottomLeft, box,
                        {color.r, color.g, color.b, color.a},
                        _batch.Target(GpuResources::TextureFor(font->Atlas())));
    _batch.End(false, *RenderModule::Active());
}

void UiModule::DrawScreenRect(const Vector2& min, const Vector2& size, const Color& color) {
    if (!_drawing)
        return;
    int width = Screen::Width(), height = Screen::Height();
    _batch.Begin(glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 1.0f));
    std::vector<UiVertex>& out = _batch.Target(GpuResources::WhiteTexture());
    Vector4 c{color.r, color.g, color.b, color.a};
    // Two triangles that share the diagonal from min to min + size.
    const Vector2 corners[6] = {min,        {min.x + size.x, min.y}, min + size, min,
                                min + size, {min.x, min.y + size.y}};
    for (const Vector2& p : corners)
        out.push_back({{p.x, p.y, 0}, {0.5f, 0.5f}, c});
    _batch.End(false, *RenderModule::Active());
}

namespace Ui {
// Gives null while no module is active, the same answer as for a miss.
Button* ButtonAt(const Vector2& screenPoint) {
    UiModule* module = UiModule::Active();
    return module ? module->ButtonAt(screenPoint) : nullptr;
}
}  // namespace Ui
