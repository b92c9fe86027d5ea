// Flat-shaded lighting from one sun with soft (filtered) shadows, a sky/ground ambient, the
// walls' height-fog band and distance fog.
in vec3 v_worldPosition;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
in vec4 v_emission;
in vec4 v_params;
in vec4 v_lightPosition;

uniform vec3 u_lightDirection;  // the way the sunlight travels
uniform vec3 u_lightColor;
uniform vec3 u_ambientSky;
uniform vec3 u_ambientGround;
uniform vec3 u_cameraPosition;
uniform vec3 u_fog;  // start, end, on
uniform vec3 u_fogColor;
uniform vec3 u_heightFogColor;
uniform sampler2DShadow u_shadowMap;
uniform float u_shadowStrength;
uniform float u_shadowTexel;
uniform sampler2D u_texture;

out vec4 o_color;

float Lightness() {
    vec3 p = v_lightPosition.xyz / v_lightPosition.w * 0.5 + 0.5;
    if (p.z > 1.0 || p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) return 1.0;
    float sum = 0.0;
    for (int x = -1; x <= 1; ++x) {
        for (int y = -1; y <= 1; ++y) {
            sum += texture(u_shadowMap, vec3(p.xy + vec2(float(x), float(y)) * u_shadowTexel * 1.5, p.z - 0.002));
        }
    }
    return sum / 9.0;
}

void main() {
    vec4 base = v_color * texture(u_texture, v_uv);
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    vec3 color = base.rgb;
    if (v_params.w > 0.5) {
        float facing = max(dot(n, -u_lightDirection), 0.0);
        float lit = 1.0;
        if (v_emission.w > 0.5 && facing > 0.0) lit = mix(1.0, Lightness(), u_shadowStrength);
        vec3 ambient = mix(u_ambientGround, u_ambientSky, n.y * 0.5 + 0.5);
        color = base.rgb * (ambient + u_lightColor * facing * lit);
    }
    color += v_emission.rgb;
    if (v_params.z > 0.5) {
        float span = v_params.y - v_params.x;
        float t = abs(span) < 1e-4 ? step(v_params.x, v_worldPosition.y)
                                   : clamp((v_worldPosition.y - v_params.x) / span, 0.0, 1.0);
        color = mix(u_heightFogColor, color, t * t * (3.0 - 2.0 * t));
    }
    if (u_fog.z > 0.5) {
        float d = distance(v_worldPosition, u_cameraPosition);
        float f = clamp((d - u_fog.x) / max(u_fog.y - u_fog.x, 1e-3), 0.0, 1.0);
        color = mix(color, u_fogColor, f);
    }
    o_color = vec4(color, base.a);
}
