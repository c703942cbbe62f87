#version 330 core
// Vertical sky gradient from the horizon colour at the bottom to the top colour.
precision highp float;
in vec2 vUv;
uniform vec4 uSkyTop;
uniform vec4 uSkyBottom;
out vec4 fragColor;

void main() {
  fragColor = vec4(mix(uSkyBottom.rgb, uSkyTop.rgb, smoothstep(0.0, 1.0, vUv.y)), 1.0);
}
