// Terrain: lit ground that leaves out every fragment inside one of up to 16 boxes. Box i is centred at the
// origin of the space _HoleMatrices[i] maps world positions into, with half size _HoleExtents[i].xyz.
VARYING vec3 v_Normal;
VARYING vec2 v_UV;
VARYING vec3 v_WorldPos;

#include "lighting"

#ifdef VERTEX
void main() {
    vec4 world = a_Model * vec4(a_Position, 1.0);
    v_WorldPos = world.xyz;
    v_Normal = WorldNormal(a_Model, a_Normal);
    v_UV = a_UV;
    gl_Position = _MatrixVP * world;
}
#endif

#ifdef FRAGMENT
const int kMaxHoles = 16;
uniform mat4 _HoleMatrices[kMaxHoles];
uniform vec4 _HoleExtents[kMaxHoles];
uniform float _HoleActiveCount;
uniform vec4 _BaseColor;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
    for (int i = 0; i < kMaxHoles; ++i) {
        if (float(i) >= _HoleActiveCount) break;
        vec3 local = (_HoleMatrices[i] * vec4(v_WorldPos, 1.0)).xyz;
        if (all(lessThanEqual(abs(local), _HoleExtents[i].xyz))) discard;
    }
    vec4 albedo = _BaseColor * texture(_MainTex, v_UV);
    fragColor = vec4(Lit(albedo.rgb, v_Normal), albedo.a);
}
#endif
