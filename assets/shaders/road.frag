#version 330 core
// The lit surface with the fog band: world heights below _FogMaxHeight fade toward the
// fog colour (the sky at the horizon), fully at _FogMinHeight and below. A merged mesh of
// objects with bands of their own carries each one's band in its uv (uFogBandInUv = 1).
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;

uniform vec4 _Color;
// The camera and the light, the same for every object of a frame.
layout(std140) uniform Frame {
  mat4 uViewProjection;
  vec4 uCameraPos;
  vec4 uLightDir;  // xyz: direction the light travels, normalised
  vec4 uLightColor;
  vec4 uAmbient;
};
uniform float _FogMinHeight;
uniform float _FogMaxHeight;
uniform float uFogBandInUv;
uniform vec4 uFogColor;

out vec4 fragColor;

void main() {
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir.xyz), 0.0);
  vec4 base = vColor * _Color;
  vec3 lit = base.rgb * (uAmbient.rgb + uLightColor.rgb * diffuse);
  vec2 fog = uFogBandInUv > 0.5 ? vUv : vec2(_FogMinHeight, _FogMaxHeight);
  float band = max(fog.y - fog.x, 1e-4);
  float clear = clamp((vWorldPos.y - fog.x) / band, 0.0, 1.0);
  fragColor = vec4(mix(uFogColor.rgb, lit, clear), base.a);
}
