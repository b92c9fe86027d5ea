// Instanced, lit primitives: one instance per mesh renderer, its transform and material in the
// instance attributes, so renderers that share a mesh and texture are one draw call.
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_model0;
layout(location = 4) in vec4 i_model1;
layout(location = 5) in vec4 i_model2;
layout(location = 6) in vec4 i_model3;
layout(location = 7) in vec4 i_color;
layout(location = 8) in vec4 i_emission;  // rgb: emission; w: receives shadows
layout(location = 9) in vec4 i_params;    // x, y: height-fog band; z: band on; w: lit

uniform mat4 u_viewProjection;
uniform mat4 u_lightViewProjection;

out vec3 v_worldPosition;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_emission;
out vec4 v_params;
out vec4 v_lightPosition;

void main() {
    mat4 model = mat4(i_model0, i_model1, i_model2, i_model3);
    vec4 world = model * vec4(a_position, 1.0);
    v_worldPosition = world.xyz;
    v_normal = normalize(transpose(inverse(mat3(model))) * a_normal);
    v_uv = a_uv;
    v_color = i_color;
    v_emission = i_emission;
    v_params = i_params;
    v_lightPosition = u_lightViewProjection * world;
    gl_Position = u_viewProjection * world;
}
