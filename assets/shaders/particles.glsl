// Particles: camera-facing billboards, one per instance, cut as flat hexagons (the game's low-poly look).
// Vertex inputs: location 0 the quad corner (-1..1), 1 the world centre and size, 2 the colour.
VARYING vec2 v_Corner;
VARYING vec4 v_Color;

#ifdef VERTEX
layout(location = 0) in vec2 a_Corner;
layout(location = 1) in vec4 a_CenterSize;
layout(location = 2) in vec4 a_Color;
uniform mat4 _MatrixVP;
uniform vec4 _CameraRight;
uniform vec4 _CameraUp;
void main() {
    v_Corner = a_Corner;
    v_Color = a_Color;
    vec3 offset = (_CameraRight.xyz * a_Corner.x + _CameraUp.xyz * a_Corner.y) * (0.5 * a_CenterSize.w);
    gl_Position = _MatrixVP * vec4(a_CenterSize.xyz + offset, 1.0);
}
#endif

#ifdef FRAGMENT
uniform vec4 _BaseColor;
out vec4 fragColor;
void main() {
    // Distance to a pointy-topped hexagon's edge: 1 on the edge.
    vec2 p = abs(v_Corner);
    float hex = max(p.x, p.x * 0.5 + p.y * 0.8660254);
    float edge = fwidth(hex);
    float coverage = 1.0 - smoothstep(1.0 - edge, 1.0, hex);
    if (coverage <= 0.0) discard;
    vec4 color = _BaseColor * v_Color;
    fragColor = vec4(color.rgb, color.a * coverage);
}
#endif
