#pragma once
/// The user interface facility of one engine run: the canvases, the fonts, taps on buttons and
/// presses on joysticks (before anything else in the frame), and the drawing of canvases — world
/// canvases inside each camera, screen canvases over the finished frame.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/render_pass.h"
#include "engine/ui/ui_batch.h"

class Button;
class Canvas;
class Font;
class Joystick;
class Transform;

class UiModule final : public EngineModule, public RenderPass {
public:
    UiModule();
    ~UiModule() override;
    /// The module of the running engine, or nullptr outside Init/Shutdown.
    static UiModule* Active();
    /// Increases whenever a rectangle is laid out or its size changes, or a canvas changes its
    /// mode: while it, GameObject::StructureVersion, the screen size and the world version of a
    /// transform stand, every rectangle above that transform keeps its size and anchors.
    static uint64_t LayoutVersion();
    static void LayoutChanged();

    void Init(const EngineConfig& config) override;
    void Shutdown() override;
    /// Hands the frame's pointer to buttons and joysticks, before anything else in the frame.
    void DispatchInput(const InputState& input);
    void DrawInCamera(const CameraView& view) override;
    void DrawOverlay(int width, int height) override;

    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);
    void Add(Joystick& joystick);
    void Remove(Joystick& joystick);

    /// A font by name, loaded once; nullptr (and one log line) when it cannot be read.
    const Font* FontFor(const std::string& name);
    /// What a press at a screen point reaches: the top-most tap target (an image, a text or a
    /// joystick area), or nullptr.
    GameObject* TargetAt(const Vector2& point);
    Button* ButtonAt(const Vector2& point);
    /// The top-most main button that a tap on its centre would reach, or nullptr.
    Button* MainButton();

    /// Draws a line of text in screen pixels during an overlay pass (developer overlays).
    void DrawScreenText(std::string_view text, const Vector2& bottomLeft, float size, const Color& color);
    /// Fills a rectangle in screen pixels during an overlay pass (a backing for overlay text).
    void DrawScreenRect(const Vector2& min, const Vector2& size, const Color& color);

private:
    void FitCanvases();
    void SortScreenCanvases();
    void DrawTree(Transform& transform, float alpha, const Matrix4& mirror, bool mirrored);
    GameObject* HitTree(Transform& transform, const Vector2& point);
    Button* MainButtonIn(Transform& transform);

    std::vector<Canvas*> _canvases;
    std::vector<Canvas*> _sorted;
    std::vector<Joystick*> _joysticks;
    std::map<std::string, std::unique_ptr<Font>, std::less<>> _fonts;
    std::set<std::string, std::less<>> _badFonts;
    UiBatch _batch;
    bool _drawing = false;
    int _screenWidth = 0;
    int _screenHeight = 0;
    Ref<Button> _pressedButton;
    Ref<Joystick> _dragged;
};
