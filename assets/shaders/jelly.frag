#version 330 core
// Glossy jelly: lit vertex colours, a sharp specular highlight and a rim light toward the
// silhouette, with the fog band of the road shader.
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
uniform vec4 _RimColor;
uniform float _RimPower;
uniform float _Glossiness;
uniform float _FogMinHeight;
uniform float _FogMaxHeight;
uniform vec4 uFogColor;

out vec4 fragColor;

void main() {
  vec3 n = normalize(vNormal);
  vec3 toEye = normalize(uCameraPos.xyz - vWorldPos);
  vec3 toLight = -uLightDir.xyz;
  float diffuse = max(dot(n, toLight), 0.0) * 0.8 + 0.2;
  vec3 halfway = normalize(toLight + toEye);
  float spec = pow(max(dot(n, halfway), 0.0), _Glossiness);
  float rim = pow(1.0 - max(dot(n, toEye), 0.0), _RimPower);
  vec4 base = vColor * _Color;
  vec3 color = base.rgb * (uAmbient.rgb + uLightColor.rgb * diffuse) + uLightColor.rgb * spec * 0.6 + _RimColor.rgb * rim * _RimColor.a;
  float band = max(_FogMaxHeight - _FogMinHeight, 1e-4);
  float clear = clamp((vWorldPos.y - _FogMinHeight) / band, 0.0, 1.0);
  fragColor = vec4(mix(uFogColor.rgb, color, clear), base.a);
}
