#version 330 core
// Vertex colours times the material colour, no lighting.
precision highp float;
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;

uniform vec4 _Color;

out vec4 fragColor;

void main() {
  fragColor = vColor * _Color;
}
